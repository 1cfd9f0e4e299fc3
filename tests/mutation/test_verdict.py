"""What a check's outcome means for a row: the one mapping to a verdict."""

import unittest

from mutation.table import Check, Row
from mutation.verdict import Outcome, decide

SUITE = Check("suite dev Docs", 0, "suite", "dev", "Docs")
GATE = Check("check elf", 1, "check", "elf")


class Decide(unittest.TestCase):
    def test_each_outcome(self):
        for generated, check, outcome, usable, line in [
            (
                False,
                GATE,
                Outcome("check", 1),
                False,
                "ERROR        r: no verdict, as a check it names cannot serve",
            ),
            (
                True,
                GATE,
                Outcome("build"),
                False,
                "ERROR        r: no verdict, as a check it names cannot serve",
            ),
            (
                True,
                GATE,
                Outcome("build"),
                True,
                "stillborn    r: does not build (log: L)",
            ),
            (
                False,
                GATE,
                Outcome("build"),
                True,
                "ERROR        r: does not build (log: L)",
            ),
            (False, GATE, Outcome(), True, "SURVIVED     r: check elf passes"),
            (False, GATE, Outcome("check", 1), True, "killed       r: by check elf"),
            (
                False,
                GATE,
                Outcome("check", 2),
                True,
                "ERROR        r: check elf ended with status 2, not a finding (log: L)",
            ),
            (
                False,
                GATE,
                Outcome("check", 139),
                True,
                "ERROR        r: check elf ended with status 139, not a finding (log: L)",
            ),
            (
                False,
                SUITE,
                Outcome("check", 8, ("Docs.A",), ("Docs.A", "Docs.B")),
                True,
                "killed       r: by suite dev Docs (1 failed)",
            ),
            (
                False,
                SUITE,
                Outcome("check", 8, ("Docs.A", "Docs.B"), ("Docs.A", "Docs.B")),
                True,
                "killed       r: by suite dev Docs (2 failed)",
            ),
            (
                False,
                SUITE,
                Outcome("check", 8, (), ("Docs.A",)),
                True,
                "ERROR        r: ctest ended with status 8 and no failed test (log: L)",
            ),
            (
                False,
                SUITE,
                Outcome("check", 1, ("Docs.A",), ("Docs.A",)),
                True,
                "ERROR        r: ctest ended with status 1 and no failed test (log: L)",
            ),
            (
                False,
                SUITE,
                Outcome("check", 8, ("Docs.A", "X.Y", "X.Z"), ("Docs.A",)),
                True,
                'ERROR        r: tests failed that "Docs" did not name: X.Y X.Z (log: L)',
            ),
        ]:
            row = Row(
                "r", "main.cpp", "a", "b", check.given, "key" if generated else ""
            )
            with self.subTest(line=line):
                self.assertEqual(str(decide(row, check, outcome, "L", usable)), line)

    def test_listed_equivalent(self):
        # A listed equivalent whose checks all pass is one; one that a
        # check or its build fails is a stale entry, naming what failed.
        row = Row("r", "main.cpp", "a", "b", GATE.given, "key", listed="why")
        for outcome, usable, line in [
            (Outcome(), True, "equivalent   r: why"),
            (
                Outcome("check", 1),
                True,
                "STALE        r: listed as equivalent, but check elf fails with it",
            ),
            (
                Outcome("build"),
                True,
                "STALE        r: listed as equivalent, but its build fails with it",
            ),
            (
                Outcome(),
                False,
                "ERROR        r: no verdict, as a check it names cannot serve",
            ),
        ]:
            with self.subTest(line=line):
                self.assertEqual(str(decide(row, GATE, outcome, "L", usable)), line)


if __name__ == "__main__":
    unittest.main()

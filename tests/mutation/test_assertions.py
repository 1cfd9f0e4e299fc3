"""The suites' assertions, what a check's output says failed, which faults
need which, and what --assertions judges."""

import contextlib
import tempfile
import unittest
from pathlib import Path
from types import SimpleNamespace

from mutation import cli
from mutation.assertions import Universe, failed_in, needed, test_name
from mutation.table import Check, Row
from mutation.verdict import Verdict

BATS = """\
@test "one" {
  expect status "$status" 0
  capture true
  expect status "$status" 0
}

@test "two" {
  expect_match message "$err" "*x*"
}
"""

CPP = """\
TEST(A, B) {
    EXPECT_EQ(a,
              b);
    ASSERT_TRUE(c) << "d";
}
"""

CMAKE = """\
if(x)
  message(FATAL_ERROR "x: "
    "${x}")
endif()
"""


def fixture(root):
    Path(root, "tests/scripts").mkdir(parents=True)
    Path(root, "tests/scripts/a.bats").write_text(BATS)
    Path(root, "tests/a.cpp").write_text(CPP)
    Path(root, "tests/i.cmake").write_text(CMAKE)
    return Universe(root)


class Assertions(unittest.TestCase):
    def test_universe(self):
        with tempfile.TemporaryDirectory() as root:
            universe = fixture(root)
        bats = "tests/scripts/a.bats"
        self.assertEqual(
            universe.keys,
            {
                f"{bats}:2": (bats, 'expect status "$status" 0 (1 of 2)'),
                f"{bats}:4": (bats, 'expect status "$status" 0 (2 of 2)'),
                f"{bats}:8": (bats, 'expect_match message "$err" "*x*"'),
                "tests/a.cpp:2": ("tests/a.cpp", "EXPECT_EQ(a,"),
                "tests/a.cpp:4": ("tests/a.cpp", 'ASSERT_TRUE(c) << "d";'),
                "tests/i.cmake:2": ("tests/i.cmake", 'message(FATAL_ERROR "x: "'),
            },
        )
        self.assertEqual(list(universe.lines("tests/a.cpp:2")), [2, 3])
        self.assertEqual(list(universe.lines("tests/i.cmake:2")), [2, 3])
        for file, line, owner in [
            ("tests/a.cpp", 3, "tests/a.cpp:2"),
            ("tests/a.cpp", 4, "tests/a.cpp:4"),
            ("tests/a.cpp", 5, None),
            (bats, 3, None),
            ("tests/b.cpp", 2, None),
        ]:
            with self.subTest(file=file, line=line):
                self.assertEqual(universe.owner(file, line), owner)

    def test_failed_in(self):
        with tempfile.TemporaryDirectory() as root:
            universe = fixture(root)
        for text, found, unknown in [
            (
                "# FAIL one: status\n#   at:       tests/scripts/a.bats:4\n",
                {"tests/scripts/a.bats:4"},
                False,
            ),
            (f"{root}/tests/a.cpp:3: Failure\nValue of: b\n", {"tests/a.cpp:2"}, False),
            (
                f"CMake Error at {root}/tests/i.cmake:2 (message):\n  x:\n",
                {"tests/i.cmake:2"},
                False,
            ),
            ("#   at:       tests/scripts/a.bats:3\n", set(), True),
            ("a.cpp:2: Failure at last\nall passed\n", set(), False),
        ]:
            with self.subTest(text=text):
                self.assertEqual(failed_in(text, root, universe), (found, unknown))

    def test_needed(self):
        failures = {
            "f0": {"a:2"},
            "f1": {"a:1", "a:2"},
            "f2": {"tests/w.cpp:2", "test T/x"},
            "f3": {"a:3", "check elf"},
            "f4": {"tests/w.cpp:9", "test T/x", "test T/y"},
            "f5": set(),
        }
        self.assertEqual(
            needed(failures),
            {
                "a:2": "f0",
                "tests/w.cpp:2": "f2",
                "test T/x": "f2",
                "tests/w.cpp:9": "f4",
            },
        )

    def test_test_name(self):
        self.assertEqual(test_name("A/Run.B/x  # GetParam() = x"), "A/Run.B/x")
        self.assertEqual(test_name("A.B"), "A.B")


class Judged(unittest.TestCase):
    def test_judge(self):
        with tempfile.TemporaryDirectory() as root:
            universe = fixture(root)
        bats = "tests/scripts/a.bats"
        listing = {
            (bats, 'expect status "$status" 0 (2 of 2)'): "the same as the first",
            ("tests/a.cpp", "EXPECT_EQ(a,"): "said twice",
        }
        failures = {"f": {"tests/a.cpp:2"}, "g": {f"{bats}:8", "x"}, "h": {"test T/x"}}
        results = cli.judge(
            universe, set(universe.keys), {"T/x", "T/y"}, failures, listing
        )
        self.assertEqual(
            [(result.verdict, result.text) for result in results],
            [
                (
                    Verdict.STALE,
                    "tests/a.cpp:2 (EXPECT_EQ(a,): listed as redundant, but f needs it",
                ),
                (
                    Verdict.UNNEEDED,
                    'tests/a.cpp:4 (ASSERT_TRUE(c) << "d";): no fault fails it alone',
                ),
                (
                    Verdict.UNNEEDED,
                    'tests/i.cmake:2 (message(FATAL_ERROR "x: "): no fault fails it alone',
                ),
                (
                    Verdict.UNNEEDED,
                    f'{bats}:2 (expect status "$status" 0 (1 of 2)): no fault fails it alone',
                ),
                (
                    Verdict.REDUNDANT,
                    f'{bats}:4 (expect status "$status" 0 (2 of 2)): the same as the first',
                ),
                (
                    Verdict.UNNEEDED,
                    f'{bats}:8 (expect_match message "$err" "*x*"): no fault fails it alone',
                ),
                (Verdict.NEEDED, "test T/x: by h"),
                (Verdict.UNNEEDED, "test T/y: no fault fails it alone"),
            ],
        )

    def test_scope(self):
        with tempfile.TemporaryDirectory() as root:
            universe = fixture(root)
            bats = "tests/scripts/a.bats"
            rows = [
                Row(
                    "r1",
                    bats,
                    "",
                    "",
                    "",
                    "k",
                    [Check("script one", 0, "script", "one")],
                ),
                Row(
                    "r2",
                    bats,
                    "",
                    "",
                    "",
                    "k",
                    [Check("script two", 1, "script", "two")],
                ),
                Row(
                    "r3",
                    "main.cpp",
                    "",
                    "",
                    "",
                    "",
                    [Check("suite dev .", 2, "suite", "dev", ".")],
                ),
            ]
            for names, generated, changed, scope, every in [
                (["r1"], True, None, set(), {"r1", "r2", "r3"}),
                (["r1"], True, {(bats, 4)}, {f"{bats}:4"}, {"r1", "r2", "r3"}),
                ([], False, None, set(), {"r1", "r2", "r3"}),
                ([], True, None, set(universe.keys), {"r1", "r2", "r3"}),
                ([], True, {(bats, 4)}, {f"{bats}:4"}, {"r1"}),
                ([], True, {(bats, 3), (bats, 5)}, set(), set()),
                ([], True, {("tests/a.cpp", 3)}, {"tests/a.cpp:2"}, {"r3"}),
                (
                    [],
                    True,
                    {(bats, 8), ("tests/i.cmake", 2)},
                    {f"{bats}:8", "tests/i.cmake:2"},
                    {"r2", "r3"},
                ),
            ]:
                options = SimpleNamespace(
                    names=names, generated=generated, changed=changed is not None
                )
                with self.subTest(names=names, generated=generated, changed=changed):
                    judged = cli.assertion_scope(universe, options, changed)
                    self.assertEqual(judged, scope)
                    with contextlib.chdir(root):
                        self.assertEqual(
                            cli.runs_every_check(rows, judged, options), every
                        )


if __name__ == "__main__":
    unittest.main()

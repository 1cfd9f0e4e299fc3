"""The suites' assertions, what a check's output says failed, which faults
need which, and what --assertions judges."""

import contextlib
import tempfile
import unittest
from pathlib import Path
from types import SimpleNamespace

from mutation import cli
from mutation.assertions import (
    GTEST,
    Universe,
    failed_in,
    may_need,
    needed,
    statements,
    test_name,
)
from mutation.table import Check, Row
from mutation.verdict import Verdict
from mutation.workers import Pool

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
                f"{bats}:2": (bats, 'expect status "$status" 0 (in one)'),
                f"{bats}:4": (bats, 'expect status "$status" 0 (in one, 2)'),
                f"{bats}:8": (bats, 'expect_match message "$err" "*x*" (in two)'),
                "tests/a.cpp:2": ("tests/a.cpp", "EXPECT_EQ(a, (in A.B)"),
                "tests/a.cpp:4": ("tests/a.cpp", 'ASSERT_TRUE(c) << "d"; (in A.B)'),
                "tests/i.cmake:2": ("tests/i.cmake", 'message(FATAL_ERROR "x: "'),
            },
        )
        self.assertEqual(list(universe.lines("tests/a.cpp:2")), [2, 3])
        # A parenthesis in a literal does not carry a statement on.
        lines = ["EXPECT_EQ(a, \"(\") << '(';", "x(", ")", "ASSERT_TRUE(b);"]
        self.assertEqual(statements(lines, GTEST), [(1, 1), (4, 4)])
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

    def test_failed(self):
        """What a failed check's own part of the log says it failed."""
        with tempfile.TemporaryDirectory() as root:
            universe = fixture(root)
            pool = Pool(root, root, 1, universe)
            log = Path(root, "log")
            earlier = "#   at:       tests/scripts/a.bats:4\n"
            suite = Check("suite dev .", 0, "suite", "dev", ".")
            case = Check("script one", 1, "script", "one")
            known, unknown = (
                "#   at:       tests/scripts/a.bats:2\n",
                "#   at:       tests/scripts/a.bats:3\n",
            )
            for check, text, tests, found in [
                (case, known, (), {"tests/scripts/a.bats:2"}),
                (case, unknown, (), {"script one"}),
                (case, known + unknown, (), {"tests/scripts/a.bats:2", "script one"}),
                (case, "broken\n", (), {"script one"}),
                (
                    suite,
                    "crashed\n",
                    ("T/x  # GetParam() = x", "A.b"),
                    {"in suite dev .", "test T/x", "test A.b"},
                ),
                (
                    suite,
                    f"{root}/tests/a.cpp:3: Failure\n",
                    ("T/x",),
                    {"tests/a.cpp:2", "test T/x"},
                ),
            ]:
                with self.subTest(check=check.given, text=text):
                    log.write_text(earlier + text)
                    self.assertEqual(
                        pool.failed(check, root, log, len(earlier), tests), found
                    )

    def test_needed(self):
        failures = {
            "f0": {"a:2"},
            "f1": {"a:1", "a:2"},
            "f2": {"tests/w.cpp:2", "test T/x"},
            "f3": {"a:3", "check elf"},
            "f4": {"tests/w.cpp:9", "test T/x", "test T/y"},
            "f5": set(),
            "f6": {"in suite dev .", "test T/z"},
            "f7": {"tests/i.cmake:2", "test Install.X"},
        }
        self.assertEqual(
            needed(failures),
            {
                "a:2": "f0",
                "tests/w.cpp:2": "f2",
                "test T/x": "f2",
                "tests/w.cpp:9": "f4",
                "in suite dev .": "f6",
                "test T/z": "f6",
                "tests/i.cmake:2": "f7",
                "test Install.X": "f7",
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
            (bats, 'expect status "$status" 0 (in one, 2)'): "the same as the first",
            ("tests/a.cpp", "EXPECT_EQ(a, (in A.B)"): "said twice",
        }
        # k needs a.cpp:4 once the redundant one it fails too has gone;
        # m, whose every check ran, fails nothing else, and n may have.
        failures = {
            "f": {"tests/a.cpp:2"},
            "g": {f"{bats}:8", "x"},
            "h": {"test T/x"},
            "k": {"tests/a.cpp:4", f"{bats}:4"},
            "m": {f"{bats}:4", "tests/a.cpp:2"},
            "n": {f"{bats}:4", "tests/a.cpp:2"},
        }
        results = cli.judge(
            universe, set(universe.keys), {"T/x", "T/y"}, failures, listing, {"k", "m"}
        )
        self.assertEqual(
            [(result.verdict, result.text) for result in results],
            [
                (
                    Verdict.STALE,
                    "tests/a.cpp:2 (EXPECT_EQ(a, (in A.B)): listed as redundant, but f needs it",
                ),
                (
                    Verdict.NEEDED,
                    'tests/a.cpp:4 (ASSERT_TRUE(c) << "d"; (in A.B)): by k',
                ),
                (
                    Verdict.UNNEEDED,
                    'tests/i.cmake:2 (message(FATAL_ERROR "x: "): no fault fails it alone',
                ),
                (
                    Verdict.UNNEEDED,
                    f'{bats}:2 (expect status "$status" 0 (in one)): no fault fails it alone',
                ),
                (
                    Verdict.REDUNDANT,
                    f'{bats}:4 (expect status "$status" 0 (in one, 2)): the same as the first',
                ),
                (
                    Verdict.UNNEEDED,
                    f'{bats}:8 (expect_match message "$err" "*x*" (in two)): no fault fails it alone',
                ),
                (Verdict.NEEDED, "test T/x: by h"),
                (Verdict.UNNEEDED, "test T/y: no fault fails it alone"),
                (
                    Verdict.STALE,
                    f"m: fails nothing but what is listed as redundant: tests/a.cpp:2, {bats}:4",
                ),
            ],
        )

    def test_judged_and_written(self):
        """A whole run judges the tables' tests too, and a listing of a test
        that is none (one of an assertion that is none is found before the
        run); a run of some lines judges neither."""
        with tempfile.TemporaryDirectory() as root:
            universe = fixture(root)
            pool = SimpleNamespace(
                failures={"f": {"tests/a.cpp:2", "test T/x"}, "g": set()},
                complete=set(),
            )
            baselines = [
                SimpleNamespace(named=("T/x  # GetParam() = x", "A.b")),
                SimpleNamespace(named=()),
            ]
            listing = {("tests/a.cpp", "GONE("): "gone", ("test", "T/gone"): "gone too"}
            whole = cli.assertions_judged(
                universe, set(universe.keys), listing, baselines, pool, Path(root)
            )
            self.assertEqual(
                Path(root, "assertions.tsv").read_text(),
                "f\ttest T/x | tests/a.cpp:2\ng\t\n",
            )
            some = cli.assertions_judged(
                universe, {"tests/a.cpp:2"}, listing, baselines, pool, Path(root)
            )
        self.assertEqual(
            [
                str(result)
                for result in whole
                if "test " in result.text or "listed" in result.text
            ],
            [
                "needed       test T/x: by f",
                "STALE        test: T/gone is listed as redundant, but is no assertion",
            ],
        )
        self.assertEqual(
            [str(result) for result in some],
            ["needed       tests/a.cpp:2 (EXPECT_EQ(a, (in A.B)): by f"],
        )

    def test_scope(self):
        with tempfile.TemporaryDirectory() as root:
            universe = fixture(root)
            bats = "tests/scripts/a.bats"
            one, two = Check("script one", 0, "script", "one"), Check(
                "script two", 1, "script", "two"
            )
            suite = Check("suite dev .", 2, "suite", "dev", ".")
            rows = [
                Row("r1", bats, "", "", "", "k", [one, two]),
                Row("r2", bats, "", "", "", "k", [two]),
                Row("r3", "main.cpp", "", "", "", "", [suite]),
            ]
            everything = {"r1", "r2", "r3"}
            c8 = {(bats, 8), ("tests/i.cmake", 2)}
            for names, generated, changed, scope, every, first in [
                (["r1"], True, None, set(), everything, set()),
                (["r1"], True, {(bats, 4)}, {f"{bats}:4"}, everything, {"script one"}),
                # With names, only what their checks hold.
                (
                    ["r2"],
                    True,
                    {(bats, 4), (bats, 8)},
                    {f"{bats}:8"},
                    everything,
                    {"script two"},
                ),
                (["r2"], True, {("tests/a.cpp", 3)}, set(), everything, set()),
                (
                    ["r3"],
                    True,
                    {("tests/a.cpp", 3)},
                    {"tests/a.cpp:2"},
                    everything,
                    {"suite dev ."},
                ),
                ([], False, None, set(), everything, set()),
                ([], True, None, set(universe.keys), everything, set()),
                ([], True, {(bats, 4)}, {f"{bats}:4"}, {"r1"}, {"script one"}),
                ([], True, {(bats, 3), (bats, 5)}, set(), set(), set()),
                (
                    [],
                    True,
                    {("tests/a.cpp", 3)},
                    {"tests/a.cpp:2"},
                    {"r3"},
                    {"suite dev ."},
                ),
                (
                    [],
                    True,
                    c8,
                    {f"{bats}:8", "tests/i.cmake:2"},
                    everything,
                    {"script two", "suite dev ."},
                ),
            ]:
                options = SimpleNamespace(names=names, generated=generated)
                named = [row for row in rows if row.name in names]
                with self.subTest(names=names, generated=generated, changed=changed):
                    judged = cli.assertion_scope(universe, options, changed, named)
                    self.assertEqual(judged, scope)
                    with contextlib.chdir(root):
                        owners = cli.holders(judged)
                        plan = cli.every_check_plan(
                            rows, judged, owners, options, changed
                        )
                    self.assertEqual(
                        plan, (every, first, None if changed is None else scope)
                    )

    def test_may_need(self):
        judged = {"a:1", "a:2"}
        for failed, judged_, done, may in [
            (set(), None, True, True),
            ({"a:9"}, None, True, True),
            ({"a:9", "a:8"}, None, False, False),
            ({"a:9", "test T/x"}, None, True, True),
            (set(), judged, False, True),
            ({"a:9"}, judged, False, False),
            ({"tests/w.cpp:2"}, judged | {"test T/x"}, False, True),
            (set(), judged, True, False),
            ({"a:1"}, judged, True, True),
            ({"a:9"}, judged, False, False),
            ({"a:1", "a:2"}, judged, False, False),
            ({"check elf"}, judged, False, False),
            ({"tests/w.cpp:2", "a:9"}, None, False, False),
            ({"tests/w.cpp:2", "tests/w.cpp:3", "test T/x"}, None, True, True),
            ({"tests/w.cpp:2", "tests/w.cpp:3", "test T/x"}, judged, False, False),
        ]:
            with self.subTest(failed=failed, judged=judged_, done=done):
                self.assertEqual(may_need(failed, judged_, done), may)


if __name__ == "__main__":
    unittest.main()

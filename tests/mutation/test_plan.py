"""Which lines a diff changes, which line a fault is on, and which rows
--changed leaves to run."""

import contextlib
import subprocess
import tempfile
import unittest
from pathlib import Path

from mutation.plan import (
    case_lines,
    cases_changed,
    changed_lines,
    in_scope,
    line_of,
    lines_changed_since,
)
from mutation.table import Check, Row

DIFF = """\
diff --git a/tools/check b/tools/check
--- a/tools/check
+++ b/tools/check
@@ -3 +3 @@ one line
@@ -10,0 +11,2 @@ two added
@@ -20,3 +22,0 @@ three removed
diff --git a/gone b/gone
--- a/gone
+++ /dev/null
@@ -1,2 +0,0 @@
"""


class Changed(unittest.TestCase):
    def test_changed_lines(self):
        self.assertEqual(
            changed_lines(DIFF),
            {("tools/check", 3), ("tools/check", 11), ("tools/check", 12)},
        )

    def test_changed_lines_with_deletions(self):
        self.assertEqual(
            changed_lines(DIFF, deletions=True),
            {("tools/check", n) for n in (3, 11, 12, 22, 23)},
        )

    def test_case_lines(self):
        with tempfile.TemporaryDirectory() as sources:
            Path(sources, "tests/scripts").mkdir(parents=True)
            Path(sources, "tests/mutation").mkdir()
            Path(sources, "tests/scripts/a.bats").write_text(
                '# about one\n@test "one" {\n  expect x\n}\n\n@test "two" {\n}\n'
            )
            Path(sources, "tests/mutation/test_a.py").write_text("a\nb\n")
            bats, units = "tests/scripts/a.bats", "tests/mutation/test_a.py"
            self.assertEqual(
                case_lines(sources),
                {
                    "one": {(bats, 2), (bats, 3), (bats, 4)},
                    "two": {(bats, 6), (bats, 7)},
                    "mutation_units": {(units, 1), (units, 2)},
                },
            )
            for touched, cases in [
                ({(bats, 1), (bats, 5)}, set()),
                ({(bats, 3)}, {"one"}),
                ({(bats, 4), (bats, 6)}, {"one", "two"}),
                ({(units, 2)}, {"mutation_units"}),
            ]:
                with self.subTest(touched=touched):
                    self.assertEqual(cases_changed(touched, sources), cases)

    def test_lines_changed_since(self):
        """Lines inserted and deleted above a change move it; the change
        is still taken where it is now, and the moved lines are not."""
        with tempfile.TemporaryDirectory() as repo, contextlib.chdir(repo):
            git = ["git", "-c", "user.name=t", "-c", "user.email=t@example.org"]
            Path("tools").mkdir()
            Path("tools/check").write_text("a\nb\nc\nd\ne\nf\ng\n")
            subprocess.run(git + ["init", "-q"], check=True)
            subprocess.run(git + ["add", "-A"], check=True)
            subprocess.run(git + ["commit", "-qm", "base"], check=True)
            Path("tools/check").write_text("a\nx\nb\nc\ne\nF\ng\n")
            self.assertEqual(
                lines_changed_since("HEAD"), {("tools/check", 2), ("tools/check", 6)}
            )
            changed = lines_changed_since("HEAD")
            for text, runs in [("b{NL}", False), ("e{NL}", False), ("F{NL}", True)]:
                with self.subTest(text=text):
                    row = Row("gen_check_1_negate", "tools/check", text, "", "k", "key")
                    self.assertEqual(in_scope(row, changed), runs)

    def test_line_of(self):
        with tempfile.TemporaryDirectory() as sources:
            Path(sources, "s").write_text("a\nb\nc\nb\nc\n\nd\n")
            for text, line in [
                ("a{NL}", 1),
                ("a{NL}b{NL}c{NL}", 3),
                ("a{NL}b{NL}c{NL}b{NL}", 4),
                ("{NL}d{NL}", 7),
                ("c{NL}{NL}", 6),
                ("b{NL}c{NL}", None),
                ("x{NL}", None),
            ]:
                with self.subTest(text=text):
                    self.assertEqual(
                        line_of(Row("r", "s", text, "", "k", "key"), sources), line
                    )
            self.assertIsNone(line_of(Row("r", "none", "a", "", "k", "key"), sources))

    def test_in_scope(self):
        script = Row("gen_check_2_negate", "tools/check", "b{NL}", "c{NL}", "k", "key")
        main = Row("gen_main_2_zero", "main.cpp", "b{NL}", "c{NL}", "k", "key")
        cmake = Row("gen_H_2_drop_flag", "cmake/H.cmake", "b{NL}", "c{NL}", "k", "key")
        with tempfile.TemporaryDirectory() as sources:
            for file in ("tools/check", "main.cpp", "cmake/H.cmake"):
                Path(sources, file).parent.mkdir(exist_ok=True)
                Path(sources, file).write_text("a\nb\n")
            for row, changed, runs in [
                (script, None, True),
                (script, set(), False),
                (script, {("tools/check", 1)}, False),
                (script, {("tools/check", 2)}, True),
                (script, {("main.cpp", 2)}, False),
                (
                    Row("alike", "tools/check", "b{NL}", "b{NL}", "equivalent: same"),
                    set(),
                    True,
                ),
                (Row("gone", "tools/check", "x{NL}", "c{NL}", "k", "key"), set(), True),
            ]:
                with self.subTest(row=row.name, changed=changed):
                    self.assertEqual(in_scope(row, changed, sources), runs)
            # main.cpp's faults and cmake/'s run whatever changed, but for
            # files that no build or suite reads, unless a check of theirs
            # reads them; on a line changed they run anyway.
            main.checks = [Check("suite dev .", 0, "suite", "dev", ".")]
            cmake.checks = [Check("check elf", 0, "check", "elf")]
            lint = Row("gen_main_2_delete", "main.cpp", "b{NL}", "c{NL}", "k", "key")
            lint.checks = [Check("check shfmt", 0, "check", "shfmt")]
            fresh = Row("gen_main_2_negate", "main.cpp", "b{NL}", "c{NL}", "k", "key")
            fresh.checks = [Check("fresh", 0, "fresh")]
            proof = {"tests/scripts/x.bats", "tools/matrix", ".ci/run"}
            for row, changed, files, runs in [
                (main, set(), {"README.md"}, True),
                (main, set(), proof, False),
                (main, set(), {"tools/check", "tools/install-missing"}, False),
                (main, {("main.cpp", 2)}, set(), True),
                (cmake, set(), {"tools/check"}, True),
                (cmake, set(), {"tools/matrix", "tools/fresh-machine"}, False),
                (lint, set(), {"tools/mutation/cli.py"}, True),
                (fresh, set(), {"tools/install-missing"}, True),
            ]:
                with self.subTest(row=row.name, files=files):
                    self.assertEqual(in_scope(row, changed, sources, files=files), runs)
            # A row of the table that names only cases runs as a script's
            # fault does, or when its own line changed; one that names a
            # suite runs whatever changed.
            cased = Row("cased", "tools/check", "b{NL}", "c{NL}", "script one")
            cased.checks = [Check("script one", 0, "script", "one")]
            cased.at = ("tests/mutants.tsv", 7)
            suite = Row("suited", "tools/check", "b{NL}", "c{NL}", "suite dev .")
            suite.checks = [Check("suite dev .", 0, "suite", "dev", ".")]
            for row, changed, runs in [
                (cased, set(), False),
                (cased, {("tools/check", 2)}, True),
                (cased, {("tests/mutants.tsv", 7)}, True),
                (cased, {("tests/mutants.tsv", 8)}, False),
            ]:
                with self.subTest(row=row.name, changed=changed):
                    self.assertEqual(in_scope(row, changed, sources), runs)
            for files, runs in [
                ({"main.cpp"}, True),
                ({"tests/scripts/x.bats"}, False),
            ]:
                with self.subTest(row="suited", files=files):
                    self.assertEqual(in_scope(suite, set(), sources, files=files), runs)
            with self.subTest(row="cased", cases={"one"}):
                self.assertTrue(in_scope(cased, set(), sources, {"one"}))
            # A generated fault runs when the case that killed it last
            # changed (its listed killer, or its only check), or its listed
            # killer is no check of its; one whose killer is not known when
            # any of its cases changed, wherever it is.
            one, two = (
                Check(f"script {n}", k, "script", n)
                for k, n in [(1, "one"), (2, "two")]
            )
            for checks, hinted, stale_hint, cases, runs in [
                ([one, two], True, False, {"one"}, True),
                ([one, two], True, False, {"two"}, False),
                ([one, two], True, False, set(), False),
                ([one, two], False, True, set(), True),
                ([one], False, False, {"one"}, True),
                ([one], False, False, {"two"}, False),
                ([one, two], False, False, {"two"}, True),
                ([one, two], False, False, {"three"}, False),
            ]:
                script.checks, script.hinted, script.stale_hint = (
                    checks,
                    hinted,
                    stale_hint,
                )
                with self.subTest(
                    checks=len(checks), hinted=hinted, stale=stale_hint, cases=cases
                ):
                    self.assertEqual(in_scope(script, set(), sources, cases), runs)


if __name__ == "__main__":
    unittest.main()

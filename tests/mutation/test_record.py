"""The record of the whole set's last pass: how it is read, checked and
written, in a git checkout of its own."""

import contextlib
import io
import subprocess
import tempfile
import unittest
from pathlib import Path

from mutation import record


class Record(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        self.enterContext(contextlib.chdir(work.name))
        Path("tests").mkdir()
        Path("a").write_text("a\n")
        for command in (
            ["init", "-q"],
            ["add", "a"],
            ["-c", "user.name=t", "-c", "user.email=t@e", "commit", "-qm", "a"],
        ):
            subprocess.run(["git", *command], check=True)
        self.head = record.git("rev-parse", "HEAD").stdout.strip()
        self.tree = record.tree_of(self.head)

    def recorded(self, *lines):
        Path(record.WHOLE_SET).write_text(
            "# a comment\n" + "".join(f"{l}\n" for l in lines)
        )

    def test_read(self):
        for lines, read in [
            ((), (None, None, None)),
            ((self.head, "tree t", "faults 3: 3 killed"), (self.head, "t", 3)),
            ((self.head, self.head, "tree t", "tree u"), (None, None, None)),
            (("faults 3: x", "faults 4: y"), (None, None, None)),
        ]:
            with self.subTest(lines=lines):
                self.recorded(*lines)
                self.assertEqual(record.read(), read)
        Path(record.WHOLE_SET).unlink()
        self.assertEqual(record.read(), (None, None, None))

    def test_problem(self):
        count = {self.head: 3}.get
        for lines, commit, problem in [
            ((self.head, f"tree {self.tree}", "faults 3: 3 killed"), self.head, None),
            (("0" * 40, f"tree {self.tree}", "faults 3: 3 killed"), None, None),
            (
                (self.head, "tree 0", "faults 3: 3 killed"),
                self.head,
                f"{record.WHOLE_SET}: {self.head} has not the tree recorded",
            ),
            (
                (self.head, f"tree {self.tree}", "faults 4: 4 killed"),
                self.head,
                f"{record.WHOLE_SET}: the faults recorded are not those {self.head} plants",
            ),
            (
                (self.head, f"tree {self.tree}"),
                self.head,
                f"{record.WHOLE_SET}: the faults recorded are not those {self.head} plants",
            ),
        ]:
            with self.subTest(lines=lines):
                self.recorded(*lines)
                self.assertEqual(record.whole_set_commit(), commit)
                self.assertEqual(record.problem(count), problem)

    def test_clean_head(self):
        self.assertEqual(record.clean_head(), self.head)
        Path("untracked").write_text("")
        self.assertEqual(record.clean_head(), self.head)
        Path("a").write_text("b\n")
        self.assertIsNone(record.clean_head())

    def test_write(self):
        for head, text, said in [
            (
                self.head,
                f"{record.HEADER}{self.head}\ntree {self.tree}\nfaults 2: 2 killed\n",
                f"tools/mutants: {record.WHOLE_SET} records this pass, at {self.head}\n",
            ),
            (
                None,
                "before\n",
                "tools/mutants: the whole set passed on uncommitted changes;"
                f" {record.WHOLE_SET} is left as it is\n",
            ),
        ]:
            with self.subTest(head=head):
                Path(record.WHOLE_SET).write_text("before\n")
                error = io.StringIO()
                with contextlib.redirect_stderr(error):
                    record.write(head, 2, "2 killed")
                self.assertEqual(
                    (Path(record.WHOLE_SET).read_text(), error.getvalue()), (text, said)
                )
        self.recorded(self.head, f"tree {self.tree}", "faults 2: 2 killed")
        self.assertEqual(record.read(), (self.head, self.tree, 2))


if __name__ == "__main__":
    unittest.main()

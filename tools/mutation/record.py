"""The record of the whole set's last pass, tests/mutants-whole-set, which
a run of the whole set writes when it passes: the commit it ran at, that
commit's tree and what it found. --changed plants only what a change since
that commit can affect; a record whose tree is not its commit's, or whose
faults are not those its commit plants, tells of no run there."""

import re
import subprocess
import sys
import tempfile
from pathlib import Path

from mutation import Failure
from mutation.table import Table

WHOLE_SET = "tests/mutants-whole-set"
HEADER = """\
# The whole set's last pass, as tools/mutants writes it when the whole set
# (tools/mutants, with no argument) passes in a checkout with nothing
# uncommitted: the commit, its tree, and the faults it planted and what it
# found of them. tools/mutants --changed, as CI runs it, plants only what a
# change since can affect, once it has found the tree and the number of
# faults of that commit to be those recorded.
"""


def git(*arguments):
    return subprocess.run(
        ["git", *arguments],
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
        text=True,
    )


def tree_of(commit):
    """The tree of COMMIT, or None when there is no such commit."""
    found = git("rev-parse", "-q", "--verify", commit + "^{tree}")
    return found.stdout.strip() if found.returncode == 0 else None


def read():
    """The record's commit, tree and number of faults, each None where it
    gives none, or more than one."""
    try:
        lines = Path(WHOLE_SET).read_text().splitlines()
    except OSError:
        return None, None, None

    def one(found):
        return found[0] if len(found) == 1 else None

    faults = one([m.group(1) for l in lines if (m := re.match(r"faults ([0-9]+):", l))])
    return (
        one([line for line in lines if re.fullmatch(r"[0-9a-f]{40}", line)]),
        one([line[5:] for line in lines if line.startswith("tree ")]),
        None if faults is None else int(faults),
    )


def whole_set_commit():
    """The commit where the whole set last passed, or None."""
    commit = read()[0]
    return commit if commit is not None and tree_of(commit) is not None else None


def faults_at(commit):
    """How many faults a run of the whole set plants at COMMIT: the rows of
    its table and those its generator makes, in a copy of its tree."""
    cannot = f"tools/mutants: cannot tell the faults planted at {commit}"
    with tempfile.TemporaryDirectory() as copy:
        unpacked = subprocess.run(
            ["bash", "-c", 'set -o pipefail && git archive "$1" | tar -x -C "$2"']
            + ["archive", commit, copy]
        )
        if unpacked.returncode != 0:
            raise Failure(cannot)
        made = subprocess.run(
            ["tools/generate-mutants"], cwd=copy, stdout=subprocess.PIPE, text=True
        )
        if made.returncode != 0:
            raise Failure(cannot)
        table = Table("tests/mutants.tsv")
        table.add_lines(
            Path(copy, "tests/mutants.tsv").read_text() + "\n" + made.stdout
        )
        return len(table.rows)


def problem(count=faults_at):
    """What is wrong with the record, or None: a tree that is not its
    commit's, or a number of faults that is not its commit's (COUNT). A
    record of no commit known is none, and every fault runs."""
    commit, tree, faults = read()
    if commit is None or tree_of(commit) is None:
        return None
    if tree != tree_of(commit):
        return f"{WHOLE_SET}: {commit} has not the tree recorded"
    if faults != count(commit):
        return f"{WHOLE_SET}: the faults recorded are not those {commit} plants"
    return None


def clean_head():
    """HEAD, when the sources are HEAD's (nothing tracked is changed), else
    None: a run that passes there may record itself."""
    changes = git("status", "--porcelain", "--untracked-files=no")
    head = git("rev-parse", "-q", "--verify", "HEAD")
    if changes.returncode != 0 or changes.stdout or head.returncode != 0:
        return None
    return head.stdout.strip()


def write(head, faults, found):
    """Records a pass of the whole set, which planted FAULTS faults and
    FOUND what it says, at HEAD (None: the sources had changes, and it is
    not recorded)."""
    if head is None:
        print(
            f"tools/mutants: the whole set passed on uncommitted changes;"
            f" {WHOLE_SET} is left as it is",
            file=sys.stderr,
        )
        return
    Path(WHOLE_SET).write_text(
        f"{HEADER}{head}\ntree {tree_of(head)}\nfaults {faults}: {found}\n"
    )
    print(f"tools/mutants: {WHOLE_SET} records this pass, at {head}", file=sys.stderr)

"""Which rows run, and in which order."""

import re
import subprocess
from pathlib import Path

from mutation import Failure
from mutation.table import expand


def changed_lines(diff, deletions=False):
    """The lines a diff of no context (-U0) changes, as (file, line); with
    DELETIONS, also the two lines each side of where lines were deleted."""
    changed, file = set(), None
    for line in diff.splitlines():
        if line.startswith("+++ "):
            # A file deleted has no lines left to change.
            file = None if line == "+++ /dev/null" else line[4:].removeprefix("b/")
        elif file and (found := re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", line)):
            start, count = int(found.group(1)), int(found.group(2) or 1)
            changed.update((file, n) for n in range(start, start + count))
            if deletions and count == 0:
                changed.update({(file, start), (file, start + 1)})
    return changed


def case_lines(sources="."):
    """The lines of each case of the scripts' tests, from its @test line to
    its closing brace, as {name: {(file, line), ...}}; mutation_units runs
    the unit tables of tests/mutation/, every line of which is its own."""
    cases = {}
    for bats in sorted(Path(sources, "tests/scripts").glob("*.bats")):
        file = str(bats.relative_to(sources))
        name = None
        for n, line in enumerate(bats.read_text().splitlines(), 1):
            if found := re.match(r'@test "([^"]+)"', line):
                name = found.group(1)
            if name is not None:
                cases.setdefault(name, set()).add((file, n))
            if line == "}":
                name = None
    for unit in sorted(Path(sources, "tests/mutation").glob("*.py")):
        file = str(unit.relative_to(sources))
        count = len(unit.read_text().splitlines())
        cases.setdefault("mutation_units", set()).update(
            (file, n) for n in range(1, count + 1)
        )
    return cases


def cases_changed(touched, sources="."):
    """The names of the cases with a line among TOUCHED."""
    return {name for name, lines in case_lines(sources).items() if lines & touched}


def lines_changed_since(base, deletions=False):
    """The lines changed since BASE, uncommitted changes included."""
    diff = subprocess.run(
        [
            "git",
            "diff",
            "--no-ext-diff",
            "--no-color",
            "--src-prefix=a/",
            "--dst-prefix=b/",
        ]
        + ["-U0", base, "--", "."],
        stdout=subprocess.PIPE,
        text=True,
    )
    if diff.returncode != 0:
        raise Failure(f"tools/mutants: cannot tell the lines changed since {base}")
    return changed_lines(diff.stdout, deletions)


def line_of(row, sources="."):
    """The line a row's fault is on, its text's last, or None when the
    text is not in its file once."""
    try:
        whole = (Path(sources) / row.file).read_bytes().decode(errors="surrogateescape")
    except OSError:
        return None
    text = expand(row.text)
    at = whole.find(text)
    if text == "" or at < 0 or whole.find(text, at + len(text)) >= 0:
        return None
    return whole.count("\n", 0, at) + 1 + text.count("\n") - text.endswith("\n")


# The files that no build, suite, benchmark or cross build reads, each
# with the checks that do, as a check names them (or how it starts) beside
# the linters and the gates that run every case: the proof's own (the
# scripts' tests, the planted faults' program and tables), the entry
# points of CI and of the gates, and the fresh machine's.
READ_BY = {
    "tests/scripts/": (),
    "tests/mutation/": (),
    "tools/mutation/": (),
    "tests/mutants": (),
    "tests/tools_test.sh": (),
    "tools/mutants": (),
    "tools/generate-mutants": (),
    "tools/awk-twice": (),
    ".ci/run": (),
    "tools/matrix": ("check matrix",),
    "tools/check": ("check ",),
    "tools/supervise": ("check ",),
    "tools/install-missing": ("fresh", "check fresh"),
    "tools/fresh-machine": ("fresh", "check fresh"),
}
EVERY_FILE = (
    "check shellcheck",
    "check shfmt",
    "check pyflakes",
    "check black",
    "check scripts",
    "check mutants",
)


def files_changed_since(base):
    """The files changed since BASE, uncommitted changes included, and
    those deleted or renamed."""
    diff = subprocess.run(
        [
            "git",
            "diff",
            "--no-ext-diff",
            "--no-renames",
            "--name-only",
            base,
            "--",
            ".",
        ],
        stdout=subprocess.PIPE,
        text=True,
    )
    if diff.returncode != 0:
        raise Failure(f"tools/mutants: cannot tell the files changed since {base}")
    return set(diff.stdout.splitlines())


def sees_the_change(row, files):
    """Whether a check of ROW, other than a case, may see a change of FILES:
    a file that a build or a suite reads changed, or one that a check of
    ROW reads."""
    for file in files:
        prefix = next((known for known in READ_BY if file.startswith(known)), None)
        if prefix is None:
            return True
        readers = READ_BY[prefix] + EVERY_FILE
        if any(check.given.startswith(readers) for check in row.checks):
            return True
    return False


def runs_whatever_changed(row):
    """The generated faults of main.cpp and cmake/, and the table's rows
    that a suite, a gate, the benchmark, a cross build or the fresh machine
    checks (what they see may change with any file), or that are listed as
    equivalent, to say so."""
    if row.generated:
        return row.file == "main.cpp" or row.file.startswith("cmake/")
    return not row.checks or any(check.kind != "script" for check in row.checks)


def killed_last_by(row):
    """The check that decided a fault in the last run of the whole set: its
    listed killer, or its only check; None when none is known."""
    if row.hinted or len(row.checks) == 1:
        return row.checks[0]
    return None


def scripts(cases):
    """The checks that run the cases CASES."""
    return {f"script {case}" for case in cases}


def in_scope(row, changed, sources=".", cases=frozenset(), files=frozenset()):
    """Whether --changed (CHANGED, the lines changed; CASES, the cases
    changed; FILES, the files changed) leaves ROW to run: a fault that
    others than cases check runs when those may see the change (a file
    that others than some gates read changed, or such a gate is among its
    checks). Else, a fault runs when its line changed, or the case that
    killed it last changed, or its listed killer is no check of its row (a
    case renamed or gone); one whose killer is not known, and a row of the
    table, when any of their cases changed. A row of the table also runs
    when its own line changed (a new row, or one edited). One whose text
    is not in its file runs, to say so, as does one the table calls
    equivalent."""
    if changed is None or row.equivalent_reason() is not None:
        return True
    if runs_whatever_changed(row) and sees_the_change(row, files):
        return True
    killer = killed_last_by(row)
    if row.stale_hint or killer is not None and killer.given in scripts(cases):
        return True
    if killer is None and any(check.given in scripts(cases) for check in row.checks):
        return True
    if not row.generated and row.at in changed:
        return True
    line = line_of(row, sources)
    return line is None or (row.file, line) in changed


# A rough cost of a check in seconds, the build it needs included, so that
# the longest work starts first and no worker is left with a long item at
# the end while the others sit idle.
COSTS = {"fresh": 100, "check": 10, "cross": 15, "suite": 5, "bench": 5, "script": 2}
GATE_COSTS = {"tidy": 30, "elf": 30}


def cost(check):
    if check.kind == "check":
        return GATE_COSTS.get(check.arg, COSTS["check"])
    return COSTS[check.kind]


def read_anew(file):
    """Whether a build kept from one mutant to the next reads FILE anew
    once it changes, and keeps no other trace of it: a C++ source or header
    (compiled), the manual page (configured), README.md, HACKING.md and
    .clang-tidy (read as the checks run). Around a fault in any other file
    the builds are configured afresh: CMake's own files may leave values in
    a build's cache that a later configure keeps, and the scripts configure
    builds themselves, with what the fault gives them."""
    return file.endswith((".cpp", ".h")) or file in (
        "doc/word-list.1.in",
        "README.md",
        "HACKING.md",
        ".clang-tidy",
    )


def builds_something(row):
    return any(check.build is not None for check in row.checks)


def row_cost(row):
    """Every check the row names (it may stop at the first), or the first
    alone when that is its listed killer, and a build afresh where a check
    needs one and the fault is not read anew."""
    total = 10 if builds_something(row) and not read_anew(row.file) else 0
    for check in row.checks:
        total += cost(check)
        if row.hinted:
            break
    return total


def costliest_first(items, cost_of):
    return sorted(items, key=cost_of, reverse=True)

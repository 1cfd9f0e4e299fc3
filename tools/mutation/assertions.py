"""The suites' assertions, which of them a mutant's checks failed, and
which a fault needs: a fault needs an assertion when that assertion is all
its checks failed, so that with it gone the fault would survive.

An assertion is named by its file and first line: each expect or
expect_match of the scripts' tests, each EXPECT_ or ASSERT_ of the C++
suites, each message(FATAL_ERROR) of the CMake test scripts. The listings
name it by a key that an edit of another case or test leaves as it is: its
first line's text, the case, test or function it is in, and which of the
assertions of that text there it is. A test of a
C++ table of cases (a name with a /, one per row) is needed likewise, when
it is the one test that failed."""

import re
from pathlib import Path

from mutation.generate import bats_scopes, cmake_scopes, cxx_scopes, placed

BATS = re.compile(r"\s*(expect|expect_match)\s")
GTEST = re.compile(r"\s*(EXPECT|ASSERT)_[A-Z_]+\(")
CMAKE = re.compile(r"\s*message\(FATAL_ERROR")

# Where a failed one says it is: a case's "at:" line, GoogleTest's
# "FILE:LINE: Failure", CMake's "CMake Error at FILE:LINE (message):".
FAILED = [
    re.compile(r"^#?\s*at:\s+(\S+):(\d+)$"),
    re.compile(r"^(\S+?):(\d+): Failure$"),
    re.compile(r"^CMake Error at (\S+):(\d+) \(message\):$"),
]


def statements(lines, start):
    """The first and last lines (from 1) of each statement that START
    matches in LINES: one that goes on past its line ends at the line that
    closes its parentheses."""
    found, depth, first = [], 0, None
    for n, line in enumerate(lines, 1):
        if first is None and start.match(line):
            first, depth = n, 0
        if first is not None:
            # Parentheses in a string or character literal are no code's.
            code = re.sub(r"\"(\\.|[^\"\\])*\"|'(\\.|[^'\\])*'", "", line)
            depth += code.count("(") - code.count(")")
            if depth <= 0:
                found.append((first, n))
                first = None
    return found


class Universe:
    """Every assertion of the sources under ROOT, by "file:line", each with
    the key the listings name it by: its file, and its first line's text
    with "(in SCOPE)", or "(in SCOPE, K)" for the Kth of that text there."""

    def __init__(self, root="."):
        self.root, self.keys, self.spans = root, {}, {}
        kinds = [
            ("tests/scripts/*.bats", BATS, bats_scopes),
            ("tests/*.cpp", GTEST, cxx_scopes),
            ("tests/*.cmake", CMAKE, cmake_scopes),
        ]
        for pattern, start, scopes in kinds:
            for path in sorted(Path(root).glob(pattern)):
                file = str(path.relative_to(root))
                lines = path.read_text().splitlines()
                if start is BATS:
                    spans = [
                        (n, n) for n, line in enumerate(lines, 1) if start.match(line)
                    ]
                else:
                    spans = statements(lines, start)
                names = scopes(lines)
                seen = {}
                for first, last in spans:
                    text, scope = lines[first - 1].strip(), names[first - 1]
                    k = seen[(text, scope)] = seen.get((text, scope), 0) + 1
                    self.keys[f"{file}:{first}"] = (file, placed(text, scope, k))
                    self.spans.setdefault(file, []).append((first, last))

    def lines(self, name):
        """The lines of the assertion NAME."""
        file, first = name.rsplit(":", 1)
        last = dict(self.spans[file])[int(first)]
        return range(int(first), last + 1)

    def owner(self, file, line):
        """The assertion whose lines hold LINE of FILE, or None."""
        for first, last in self.spans.get(file, ()):
            if first <= line <= last:
                return f"{file}:{first}"
        return None


def test_name(listed):
    """A test's name as ctest lists it, without GoogleTest's parameter."""
    return listed.split("  # GetParam() = ")[0]


def failed_in(text, root, universe):
    """The assertions that a check's output TEXT says failed, run in the
    copy ROOT, and whether any failure it reports is no known assertion's."""
    found, unknown = set(), False
    prefix = str(root).rstrip("/") + "/"
    for line in text.splitlines():
        for pattern in FAILED:
            if match := pattern.match(line):
                file = match.group(1).removeprefix(prefix)
                owner = universe.owner(file, int(match.group(2)))
                if owner is None:
                    unknown = True
                else:
                    found.add(owner)
    return found, unknown


def projections(failed):
    """What counts of FAILED for the assertions (the tests that failed do
    not) and for the tests (what failed within them does not: their C++ and
    CMake assertions, and a suite's failures of no known assertion)."""
    return (
        {item for item in failed if not item.startswith("test ")},
        {
            item
            for item in failed
            if not re.match(r"tests/[^/]*\.(cpp|cmake):|in suite ", item)
        },
    )


def may_need(failed, judged, done):
    """Whether a fault that has failed FAILED so far may yet need one of
    the assertions or tests JUDGED (None for all), DONE once the checks
    that hold them have run: once it has failed two things, or with the
    checks that hold them done, none of them, it cannot."""

    def may(kept, tests):
        if len(kept) == 1:
            item = next(iter(kept))
            return item.startswith("test ") == tests and (
                judged is None or item in judged
            )
        return not kept and (judged is None or not done)

    lines, tests = projections(failed)
    judges_tests = judged is None or any(item.startswith("test ") for item in judged)
    return may(lines, False) or judges_tests and may(tests, True)


def needed(failures):
    """Each assertion or test that some fault needs, and the first such
    fault by name: FAILURES maps each fault to what its checks failed, as
    projections counts it."""
    by = {}
    for fault in sorted(failures):
        lines, tests = projections(failures[fault])
        if len(lines) == 1:
            by.setdefault(next(iter(lines)), fault)
        if len(tests) == 1 and next(iter(tests)).startswith("test "):
            by.setdefault(next(iter(tests)), fault)
    return by

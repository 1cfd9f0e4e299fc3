"""The one verdict type, and the one mapping from a check's outcome to it."""

import enum
from dataclasses import dataclass


class Verdict(enum.Enum):
    KILLED = "killed"
    SURVIVED = "SURVIVED"
    STILLBORN = "stillborn"
    EQUIVALENT = "equivalent"
    STALE = "STALE"
    ERROR = "ERROR"
    # Of an assertion: a fault fails it alone, a listing says why none
    # need, or neither.
    NEEDED = "needed"
    REDUNDANT = "redundant"
    UNNEEDED = "UNNEEDED"


@dataclass
class Result:
    """A line of the result: a verdict on a row, or an error of the harness."""

    verdict: Verdict
    text: str

    def __str__(self):
        return f"{self.verdict.value:<13}{self.text}"


@dataclass
class Outcome:
    """How a mutant's checks ended: STEP is "build" when a build failed,
    "check" when a check failed with STATUS, None when every check passed.
    For a suite, FAILED lists the tests that failed and NAMED those its
    pattern names on the unchanged sources."""

    step: str = None
    status: int = 0
    failed: tuple = ()
    named: tuple = ()


def decide(row, check, outcome, log, usable=True):
    """The result for ROW, whose checks ended as OUTCOME, CHECK being the
    last one run (its log LOG). Without USABLE, a check it names failed on
    the unchanged sources, and what the mutant gave counts for nothing."""
    name = row.name
    if not usable:
        return Result(
            Verdict.ERROR, f"{name}: no verdict, as a check it names cannot serve"
        )
    if row.listed is not None:
        # Listed as equivalent: every check passes with it, or the listing
        # is wrong.
        if outcome.step is None:
            return Result(Verdict.EQUIVALENT, f"{name}: {row.listed}")
        failed = "its build" if outcome.step == "build" else check.given
        return Result(
            Verdict.STALE, f"{name}: listed as equivalent, but {failed} fails with it"
        )
    if outcome.step == "build":
        verdict = Verdict.STILLBORN if row.generated else Verdict.ERROR
        return Result(verdict, f"{name}: does not build (log: {log})")
    if outcome.step is None:
        return Result(Verdict.SURVIVED, f"{name}: {row.killer} passes")
    if check.kind != "suite":
        if outcome.status == 1:
            return Result(Verdict.KILLED, f"{name}: by {check.given}")
        return Result(
            Verdict.ERROR,
            f"{name}: {check.given} ended with status {outcome.status}, not a finding"
            f" (log: {log})",
        )
    stray = [test for test in outcome.failed if test not in outcome.named]
    if outcome.status != 8 or not outcome.failed:
        return Result(
            Verdict.ERROR,
            f"{name}: ctest ended with status {outcome.status} and no failed test (log: {log})",
        )
    if stray:
        return Result(
            Verdict.ERROR,
            f'{name}: tests failed that "{check.pattern}" did not name:'
            f" {' '.join(stray)} (log: {log})",
        )
    return Result(
        Verdict.KILLED, f"{name}: by {check.given} ({len(outcome.failed)} failed)"
    )

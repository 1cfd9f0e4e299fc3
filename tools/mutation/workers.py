"""The copies of the sources, the builds and checks run in them, and the
pool of workers that shares the baselines and the mutants out.

The work goes to one worker per core (or --jobs N), the baselines first,
then the mutants, each the costliest first, each to the next worker free.
Each worker has its own copy, whose build directories are kept from one
mutant to the next, so that only what a mutant changes is rebuilt; around a
fault in a file that a build may keep a trace of (plan.read_anew) they are
configured afresh, in a second copy, so that the first keeps its builds. A
mutant whose checks build nothing runs in a third."""

import re
import shutil
import subprocess
import threading
from concurrent.futures import Future, ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path

from mutation import common
from mutation.assertions import failed_in, may_need, test_name
from mutation.plan import builds_something, read_anew
from mutation.progress import Progress
from mutation.table import expand
from mutation.verdict import Outcome, Result, Verdict, decide


def survived(result):
    return result is not None and result.verdict == Verdict.SURVIVED


def run(command, cwd, log):
    """Runs COMMAND in CWD, its output added to the file LOG: its status,
    128 and the signal's number for one that a signal ended. Descriptors are
    inherited, so that whoever ends this run can tell its processes."""
    with open(log, "ab") as output:
        done = subprocess.run(
            command,
            cwd=cwd,
            stdin=subprocess.DEVNULL,
            stdout=output,
            stderr=subprocess.STDOUT,
            close_fds=False,
        )
    return done.returncode if done.returncode >= 0 else 128 - done.returncode


def build_commands(check):
    """The commands of the build CHECK needs, run in turn until one fails."""
    if check.kind in ("suite", "check", "bench"):
        preset = check.arg if check.kind == "suite" else "release"
        return [["cmake", "--preset", preset], ["cmake", "--build", "--preset", preset]]
    if check.kind == "cross":
        where = f"build/cross-{check.arg}"
        toolchain = f"cmake/toolchains/{check.arg}.cmake"
        return [
            ["cmake", "--preset", "release", "-B", where, "--toolchain", toolchain],
            ["cmake", "--build", where],
        ]
    return []


def check_command(check, every=False):
    if check.kind == "suite":
        # The first failure decides; a mutant that hangs costs one timeout.
        # EVERY runs every test, for each assertion that fails.
        stop = [] if every else ["--stop-on-failure"]
        return ["ctest", "--preset", check.arg, "-R", check.pattern] + stop
    return {
        "check": ["tools/check", "--fail-fast", check.arg],
        "bench": ["bench/startup.sh", "--counted"],
        "fresh": ["tools/fresh-machine"],
        "cross": ["bench/cross.sh", check.arg],
        "script": ["tests/tools_test.sh", check.arg],
    }[check.kind]


def build(check, copy, log):
    return all(run(command, copy, log) == 0 for command in build_commands(check))


def run_check(check, copy, log, every=False):
    if check.kind == "suite":
        failed_list(check, copy).unlink(missing_ok=True)
    return run(check_command(check, every), copy, log)


def failed_list(check, copy):
    return Path(copy, "build", check.arg, "Testing/Temporary/LastTestsFailed.log")


def failed_tests(check, copy):
    """The tests that failed in the last run of CHECK, a suite."""
    try:
        lines = failed_list(check, copy).read_text().splitlines()
    except OSError:
        return ()
    return tuple(re.sub(r"^[0-9]*:", "", line) for line in lines)


def named_tests(check, copy, log):
    """The tests CHECK's pattern names, or None when ctest cannot list them."""
    with open(log, "ab") as errors:
        listed = subprocess.run(
            ["ctest", "--preset", check.arg, "-N", "-R", check.pattern],
            cwd=copy,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=errors,
            text=True,
            close_fds=False,
        )
    if listed.returncode != 0:
        return None
    found = (
        re.match(r" *Test *#[0-9]*: (.*)", line) for line in listed.stdout.splitlines()
    )
    return tuple(test.group(1) for test in found if test)


@dataclass
class Baseline:
    """A check on the unchanged sources: whether it serves, the line of
    result that says why not (None once said) and, for a suite, the tests
    its pattern names."""

    serves: bool = True
    result: Result = None
    named: tuple = ()


def unusable(text):
    return Baseline(False, Result(Verdict.ERROR, text))


class CopyFailed(Exception):
    pass


class Pool:
    """The workers of one run, their copies under WORK, the logs in LOGS."""

    def __init__(self, work, logs, jobs, universe=None):
        """With UNIVERSE (assertions.Universe), every check of each mutant
        that every names runs, those of first first, for as long as it may
        need one of the assertions judged (None for all), redundant ones
        aside; what each failed is kept in failures, and those that ran
        every check in complete."""
        self.work, self.logs, self.jobs = Path(work), Path(logs), jobs
        self.universe, self.failures, self.every = universe, {}, set()
        self.judged, self.first, self.redundant = None, set(), set()
        self.complete = set()
        self.local = threading.local()
        self.lock = threading.Lock()
        self.workers = 0
        self.baselines = {}
        self.killers = {}
        self.uncopied = False

    def copy(self, suffix=""):
        """This worker's copy of the sources (with SUFFIX, one of its others),
        made when first wanted."""
        if not hasattr(self.local, "number"):
            with self.lock:
                self.local.number, self.workers = self.workers, self.workers + 1
        copy = self.work / f"copy{self.local.number}{suffix}"
        if not copy.is_dir():
            copied = common("copy_sources", copy, close_fds=False)
            if copied.returncode != 0:
                shutil.rmtree(copy, ignore_errors=True)
                raise CopyFailed(self.said_once(f"cannot copy the sources to {copy}"))
        return copy

    def said_once(self, text):
        """The line of result for sources that cannot be copied: the first
        such line says it, and the work that cannot be done says no more."""
        with self.lock:
            first, self.uncopied = not self.uncopied, True
        return Result(Verdict.ERROR, text) if first else None

    def baseline(self, check):
        """CHECK on the unchanged sources, in this worker's own copy."""
        log = self.logs / f"unchanged.{check.index}.log"
        what = f'check "{check.given}" on the unchanged sources'
        try:
            copy = self.copy()
        except CopyFailed as error:
            return Baseline(False, error.args[0])
        log.write_bytes(b"")
        if not build(check, copy, log):
            return unusable(f"{what}: its build fails (log: {log})")
        named = ()
        if check.kind == "suite":
            named = named_tests(check, copy, log)
            if named is None:
                return unusable(f"{what}: ctest cannot list its tests (log: {log})")
            if not named:
                return unusable(f'{what}: the pattern "{check.pattern}" names no test')
        status = run_check(check, copy, log)
        if status != 0:
            return unusable(f"{what}: fails, status {status} (log: {log})")
        return Baseline(named=named)

    def mutant(self, row):
        """ROW's fault planted and checked, in the copy it goes to: one whose
        checks build nothing, and one whose builds are made afresh, each go
        to a copy of their own, so that the worker's builds are kept. Its
        line of result, None where the sources could not be copied and a
        line said so."""
        suffix = ""
        if not builds_something(row):
            suffix = ".scratch"
        elif not read_anew(row.file):
            suffix = ".afresh"
        try:
            copy = self.copy(suffix)
        except CopyFailed as error:
            return error.args[0]
        path = copy / row.file
        try:
            original = path.read_bytes()
        except OSError:
            original = b""
        # The plan has found the text in its file once.
        text, replacement = expand(row.text).encode(), expand(row.replacement).encode()
        if not self.write(path, original.replace(text, replacement, 1)):
            return Result(
                Verdict.ERROR, f"{row.name}: cannot plant its fault in {row.file}"
            )
        try:
            return self.checked(row, copy)
        finally:
            self.write(path, original)

    def write(self, path, content):
        """Writes CONTENT to PATH; a write that fails leaves the copy as
        nothing can tell, so the copy goes, to be made anew."""
        try:
            path.write_bytes(content)
            return True
        except OSError:
            shutil.rmtree(
                self.work / path.relative_to(self.work).parts[0], ignore_errors=True
            )
            return False

    def checked(self, row, copy):
        if not read_anew(row.file):
            shutil.rmtree(copy / "build", ignore_errors=True)
        log = self.logs / f"{row.name}.log"
        log.write_bytes(b"")
        built, outcome, decided = set(), Outcome(), None
        every, failures = row.name in self.every, set()
        # The listed killer first, as ever (under --assertions it most likely
        # tells at once that no assertion judged can be needed), then the
        # checks that hold the assertions judged, which only a mutant that
        # runs every check has.
        checks = row.checks[:1] + sorted(
            row.checks[1:], key=lambda check: check.given not in self.first
        )
        for n, check in enumerate(checks):
            if outcome.step is None:
                decided = check
            elif not every:
                break
            if check.build not in built and not build(check, copy, log):
                if outcome.step is None:
                    outcome = Outcome("build")
                failures.add(f"the build of {check.given}")
                break
            built.add(check.build)
            start = log.stat().st_size
            status = run_check(check, copy, log, every)
            if status != 0:
                failed = failed_tests(check, copy) if check.kind == "suite" else ()
                if outcome.step is None:
                    outcome = Outcome("check", status, failed)
                if every:
                    failures |= self.failed(check, copy, log, start, failed)
            done = all(check.given not in self.first for check in checks[n + 1 :])
            every = every and may_need(failures - self.redundant, self.judged, done)
        if row.name in self.every:
            self.failures[row.name] = failures
            if every:
                self.complete.add(row.name)
        # What the mutant gave counts only once each check it names has
        # passed on the unchanged sources: their baselines went first, so
        # each is under way already, if not done.
        baselines = [self.baselines[check.index].result() for check in row.checks]
        usable = all(baseline.serves for baseline in baselines)
        outcome.named = self.baselines[decided.index].result().named
        result = decide(row, decided, outcome, log, usable)
        if result.verdict in (Verdict.KILLED, Verdict.STILLBORN):
            self.killers[row.entry] = decided.given
        return result

    def failed(self, check, copy, log, start, tests):
        """What a check that failed failed, from its part of LOG (from
        START): the assertions, the tests (TESTS, for a suite), and where it
        failed but in an assertion known, the check itself; for a suite,
        whose tests tell which failed, as a failure within it."""
        with open(log, "rb") as output:
            output.seek(start)
            text = output.read().decode(errors="replace")
        found, unknown = failed_in(text, copy, self.universe)
        if unknown or not found:
            found.add(f"in {check.given}" if check.kind == "suite" else check.given)
        return found | {f"test {test_name(test)}" for test in tests}

    def run(self, baselines, passed, rows):
        """The results of the BASELINES (checks) and the ROWS, the checks of
        PASSED's kinds serving at once, saying how far they are."""
        with ThreadPoolExecutor(max_workers=self.jobs) as pool, Progress(
            "tools/mutants", len(rows)
        ) as progress:
            for check in baselines:
                if check.kind in passed:
                    self.baselines[check.index] = Future()
                    self.baselines[check.index].set_result(Baseline())
                else:
                    self.baselines[check.index] = pool.submit(self.baseline, check)
            mutants = [pool.submit(self.mutant, row) for row in rows]
            for mutant in mutants:
                mutant.add_done_callback(
                    lambda done: progress.decided_one(
                        done.exception() is None and survived(done.result())
                    )
                )
            return (
                [future.result() for future in self.baselines.values()],
                [future.result() for future in mutants],
            )

"""The two commands: tools/mutants and tools/generate-mutants."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import traceback
from pathlib import Path

from mutation import Failure, common, generate, record
from mutation.assertions import Universe, needed, test_name
from mutation.plan import (
    case_lines,
    cases_changed,
    costliest_first,
    cost,
    files_changed_since,
    killed_last_by,
    in_scope,
    line_of,
    lines_changed_since,
    row_cost,
)
from mutation.table import (
    Table,
    entry_lines,
    put_killers_first,
    read_listing,
    reasons_not_once,
)
from mutation.progress import every as progress_every
from mutation.verdict import Result, Verdict
from mutation.workers import Pool

USAGE = (
    "usage: tools/mutants [--table FILE] [--jobs N] [--passed KIND,...] [--changed]"
    " [--assertions] [NAME...] | [--table FILE] --list [FILE],"
    " KIND one of check, script, fresh"
)
TABLE = "tests/mutants.tsv"
EQUIVALENTS = "tests/mutants-equivalent.tsv"
KILLERS = "tests/mutants-killers.tsv"
REDUNDANT = "tests/mutants-redundant.tsv"
PASSED = r"(check|script|fresh)(,(check|script|fresh))*"


class Options:
    """The command line: options first, then the names of mutants to run."""

    def __init__(self, argv):
        self.table, self.generated = TABLE, True
        # One worker per core it may run on, as nproc counts them.
        self.jobs = len(os.sched_getaffinity(0))
        self.passed, self.changed, self.assertions = set(), False, False
        self.list = False
        while argv and argv[0].startswith("-"):
            option, value = argv[0], argv[1] if len(argv) > 1 else None
            if option == "--table" and value is not None:
                self.table, self.generated = os.path.realpath(value), False
            elif option == "--jobs" and re.fullmatch(r"[1-9][0-9]*", value or ""):
                self.jobs = int(value)
            elif option == "--passed" and re.fullmatch(PASSED, value or ""):
                self.passed.update(value.split(","))
            elif option in ("--changed", "--assertions", "--list"):
                argv = argv[1:]
                setattr(self, option[2:], True)
                continue
            else:
                raise Failure(USAGE)
            argv = argv[2:]
        self.names = argv
        # --list names a file of the sources, if any.
        if self.list and len(argv) > 1:
            raise Failure(USAGE)


def need(who, *tools):
    """Fails unless every command of TOOLS (COMMAND:PACKAGE) is a program on
    PATH, naming the Debian package of each one missing, all in one go."""
    missing = [
        tool.split(":") for tool in tools if shutil.which(tool.split(":")[0]) is None
    ]
    if missing:
        raise Failure(
            "\n".join(
                f"{who}: needs {command}, from Debian's package {package}"
                for command, package in missing
            )
        )


def check_tools(checks):
    """What each build needs, before anything runs; the checks name what
    they need themselves, and fail on the unchanged sources without it."""
    need("tools/mutants", "cmake:cmake", "ninja:ninja-build", "g++:g++")
    for check in checks:
        if check.kind == "fresh" and os.geteuid() != 0:
            raise Failure(f"tools/mutants: {check.given} needs root, for debootstrap")
        if check.kind == "suite" and "clang" in check.arg:
            need("tools/mutants", "clang++:clang")
        if check.kind == "cross":
            toolchain = f"cmake/toolchains/{check.arg}.cmake"
            if not Path(toolchain).is_file():
                raise Failure(f"tools/mutants: no {toolchain} for {check.given}")
            triple = common("toolchain_setting", "triple", toolchain).stdout.strip()
            qemu = common("toolchain_setting", "qemu", toolchain).stdout.strip()
            need("tools/mutants", f"{triple}-g++:g++-{triple}", f"{qemu}:qemu-user")


KINDS = (
    ("suite", "suite", "suites"),
    ("check", "gate", "gates"),
    ("bench", "benchmark", "benchmarks"),
    ("cross", "cross build", "cross builds"),
    ("script", "case", "cases"),
)


def plan_line(rows, checks):
    """What a run will do, said first: its faults, and the baselines that
    go before them, the costly fresh machine's named."""
    counts = [
        f"{n} {one if n == 1 else many}"
        for kind, one, many in KINDS
        if (n := sum(check.kind == kind for check in checks))
    ]
    if any(check.kind == "fresh" for check in checks):
        counts.append(
            "the fresh machine (tools/fresh-machine, which needs root"
            " and downloads Debian 12)"
        )
    return (
        f"tools/mutants: {len(rows)} fault{'' if len(rows) == 1 else 's'} to run,"
        " after the baselines of"
        f" their checks on the unchanged sources: {', '.join(counts) or 'none'}"
    )


def changes_since_whole_set(options):
    """With --changed, what changed since the whole set last passed: the
    lines (None for every line, without a commit to compare with), the
    cases and the files."""
    if not options.changed:
        return None, frozenset(), frozenset()
    base = record.whole_set_commit()
    if base is None:
        print(
            "tools/mutants: no commit of the whole set's last pass to compare with,"
            " so every fault runs",
            file=sys.stderr,
        )
        return None, frozenset(), frozenset()
    # A case changed, an assertion removed included, runs its faults again.
    cases = cases_changed(lines_changed_since(base, deletions=True))
    return lines_changed_since(base), cases, files_changed_since(base)


def listed_changed(path, changed):
    """The entries of the listing PATH on a line CHANGED (a new entry, or
    one edited)."""
    return {entry for entry, n in entry_lines(path).items() if (path, n) in changed}


def holders(scope):
    """The cases that hold the assertions of SCOPE, and whether a suite
    holds any (a C++ or CMake one)."""
    lines = case_lines()
    judged = {(file, int(n)) for file, n in (name.rsplit(":", 1) for name in scope)}
    cases = {case for case, held in lines.items() if held & judged}
    return cases, any(not file.startswith("tests/scripts/") for file, _ in judged)


def runs_holder(check, owners):
    """Whether CHECK runs one of OWNERS (as holders gives them): one of
    their cases, or a suite where a suite holds an assertion judged."""
    cases, suites = owners
    return (
        check.kind == "script"
        and check.arg in cases
        or check.kind == "suite"
        and suites
    )


def decides_judged(row, owners):
    """Whether ROW's last killer (any of its checks, when none is known) is
    one of OWNERS, the cases and suites that hold assertions judged."""
    killer = killed_last_by(row)
    return any(
        runs_holder(check, owners) for check in ([killer] if killer else row.checks)
    )


def select(table, options, equivalents, changes, owners=(frozenset(), False)):
    """The rows to run, and the lines of result of those not run (the
    equivalent ones among the rows chosen). A listed equivalent runs, to
    show that its checks pass, but with --changed only when its entry
    changed; a fault that OWNERS (the holders of the assertions judged)
    killed last runs too."""
    unknown = [
        name for name in options.names if name not in {row.name for row in table.rows}
    ]
    if unknown:
        raise Failure(f"tools/mutants: no mutant {unknown[0]}")
    changed, cases, files = changes
    anew = listed_changed(EQUIVALENTS, changed) if changed is not None else set()
    run, said = [], []
    for row in table.rows:
        if options.names and row.name not in options.names:
            continue
        # A table's row has no key, and no listing names one without.
        row.listed = equivalents.get(row.entry) if row.generated else None
        reason = row.equivalent_reason() or row.listed
        if row.listed is not None and (changed is None or row.entry in anew):
            run.append(row)
        elif not (
            in_scope(row, changed, cases=cases, files=files)
            or decides_judged(row, owners)
        ):
            continue
        elif reason is None:
            run.append(row)
        else:
            said.append(Result(Verdict.EQUIVALENT, f"{row.name}: {reason}"))
    return run, said


def stale(table, listing, what):
    """A line for each entry of LISTING, listed as WHAT says, that no
    generated fault has: a listed fault the generator no longer makes
    lists nothing."""
    made = {row.entry for row in table.rows if row.generated}
    return [
        Result(Verdict.STALE, f"{file}: {key} {what}, but no fault is generated so")
        for file, key in listing
        if (file, key) not in made
    ]


def list_faults(table, file):
    """--list: each fault (of FILE, if given), its file and its checks, the
    listed killer first, a line each."""
    rows = [row for row in table.rows if file in (None, row.file)]
    if not rows:
        raise Failure(f"tools/mutants: no faults in {file}")
    for row in rows:
        checks = " | ".join(check.given for check in row.checks) or row.killer
        print(row.name, row.file, checks, sep="\t")
    return 0


def row_errors(rows):
    """What is wrong with the rows that are to run, found before anything
    is copied or built: a text not in its file once, or a case named that
    is not there. Only theirs: a fault planted in a copy changes the text
    that other rows quote, and a case that runs tools/mutants in that copy
    names the rows it runs."""
    cases = case_lines()
    errors = []
    for row in rows:
        if line_of(row) is None:
            errors.append(
                Result(
                    Verdict.ERROR,
                    f"{row.name}: its text is not in {row.file} exactly once",
                )
            )
        errors += [
            Result(Verdict.ERROR, f"{row.name}: {check.given} names no case")
            for check in row.checks
            if check.kind == "script" and check.arg not in cases
        ]
    return errors


def plan_errors(
    table, equivalents, universe=None, redundant=(), generated=True, named=False
):
    """What is wrong with the listings, found before anything is copied or
    built: an entry that names no generated fault, or no assertion, and a
    reason written twice or given for none (stale). A run of named faults
    looks for no equivalent gone: in a copy where a case runs it, a fault
    planted on a listed line is the one gone. The tests of the tables of
    cases are known only from a build: a whole run of --assertions judges
    their entries."""
    errors = []
    if not named:
        errors += stale(table, equivalents, "is listed as equivalent")
    listings = [(EQUIVALENTS, "reason")] if generated else []
    if universe is not None:
        listings.append((REDUNDANT, "reason"))
    errors += [
        Result(Verdict.STALE, problem)
        for path, what in listings
        for problem in reasons_not_once(path, what)
    ]
    if universe is not None:
        known = set(universe.keys.values())
        errors += [
            Result(
                Verdict.STALE,
                f"{file}: {key} is listed as redundant, but is no assertion",
            )
            for file, key in redundant
            if file != "test" and (file, key) not in known
        ]
    return errors


def fresh_logs(logs):
    try:
        if logs.exists():
            shutil.rmtree(logs)
        logs.mkdir(parents=True)
    except OSError:
        raise Failure(
            f"tools/mutants: cannot make {logs} afresh (left by another user?)"
        )


def whole_set(options):
    """Whether the run is of the whole set: every generated fault and the
    table's rows, whatever changed."""
    return options.generated and not options.names and not options.changed


def write_killers(table, hints, decided):
    """The listing anew, of the generated faults whose rows name more than
    one check: the check that decided each in this run, and the listed ones
    of the others. Says so when it differs from the listed one."""
    entries = []
    for row in table.rows:
        if row.generated and len(row.checks) > 1:
            check = decided.get(row.entry, hints.get(row.entry))
            if check is not None:
                entries.append("\t".join((*row.entry, check)) + "\n")
    listed = Path(KILLERS).read_text()
    comments = [line + "\n" for line in listed.splitlines() if line.startswith("#")]
    content = "".join(comments + sorted(entries))
    if content != listed:
        Path(KILLERS).write_text(content)
        print(
            f"tools/mutants: the faults were decided otherwise than {KILLERS} listed;"
            " it lists them anew",
            file=sys.stderr,
        )


def assertion_scope(universe, options, changed, rows=()):
    """The assertions that --assertions judges: with --changed those on a
    line changed (with names, of those the checks of ROWS hold), otherwise
    with names or a table of its own none, and else all."""
    if changed is not None:
        scope = {
            name
            for name, (file, _) in universe.keys.items()
            if any((file, n) in changed for n in universe.lines(name))
        }
        return held_by(universe, rows, scope) if options.names else scope
    if options.names or not options.generated:
        return set()
    return set(universe.keys)


def held_by(universe, rows, scope):
    """The assertions of SCOPE that the checks of ROWS hold: a case's own,
    and for a suite, those of the C++ suites and the CMake test scripts."""
    lines = case_lines(universe.root)
    cases = [
        check.arg for row in rows for check in row.checks if check.kind == "script"
    ]
    suites = any(check.kind == "suite" for row in rows for check in row.checks)
    held = set()
    for name in scope:
        file, first = name.rsplit(":", 1)
        if file.startswith("tests/scripts/"):
            mine = any((file, int(first)) in lines.get(case, ()) for case in cases)
        else:
            mine = suites
        if mine:
            held.add(name)
    return held


def every_check_plan(rows, scope, owners, options, changed):
    """For --assertions: the rows whose every check runs, the checks that go
    first, and the assertions judged that they may need (None for any).
    With --changed those are the assertions of SCOPE, the checks that run
    OWNERS, their holders, and the rows those of their faults (or every row
    named); otherwise every row runs every check."""
    if changed is None:
        return {row.name for row in rows}, set(), None
    first = {
        check.given
        for row in rows
        for check in row.checks
        if runs_holder(check, owners)
    }
    every = {
        row.name
        for row in rows
        if options.names or any(check.given in first for check in row.checks)
    }
    return every, first, scope


def listed_items(universe, listing):
    """The assertions and tests that LISTING says are redundant."""
    tests = {f"test {key}" for file, key in listing if file == "test"}
    return tests | {name for name, entry in universe.keys.items() if entry in listing}


def judge(universe, scope, tests, failures, listing, complete=()):
    """A line of result for each assertion of SCOPE, and each test of TESTS
    (those of the tables of cases), by the faults that need them (FAILURES,
    what each fault failed) or the reason LISTING gives. What is listed as
    redundant could go: a fault needs what is left once it has gone, and
    none may need it, nor, among the faults whose every check ran
    (COMPLETE), fail nothing else."""
    redundant = listed_items(universe, listing)
    listed_by = needed(failures)
    by = needed({fault: failed - redundant for fault, failed in failures.items()})
    results = []
    items = [(name, universe.keys[name]) for name in sorted(scope)]
    items += [(f"test {test}", ("test", test)) for test in sorted(tests)]
    for item, entry in items:
        fault, reason = by.get(item), listing.get(entry)
        where = f"{item} ({entry[1]})" if entry[0] != "test" else item
        if reason is not None and item in listed_by:
            results.append(
                Result(
                    Verdict.STALE,
                    f"{where}: listed as redundant, but {listed_by[item]} needs it",
                )
            )
        elif reason is not None:
            results.append(Result(Verdict.REDUNDANT, f"{where}: {reason}"))
        elif fault is not None:
            results.append(Result(Verdict.NEEDED, f"{where}: by {fault}"))
        else:
            results.append(
                Result(Verdict.UNNEEDED, f"{where}: no fault fails it alone")
            )
    for fault in sorted(complete):
        if failures[fault] and failures[fault] <= redundant:
            results.append(
                Result(
                    Verdict.STALE,
                    f"{fault}: fails nothing but what is listed as redundant:"
                    f" {', '.join(sorted(failures[fault]))}",
                )
            )
    return results


def assertions_judged(universe, scope, listing, baselines, pool, logs):
    """The lines of result of --assertions, LISTING the redundant ones; what
    each fault failed goes to LOGS/assertions.tsv. The tests of the tables
    of cases, as the suites' patterns name them, are judged with a whole
    run alone, which judges every assertion."""
    with open(logs / "assertions.tsv", "w") as written:
        for fault, failed in sorted(pool.failures.items()):
            print(fault, " | ".join(sorted(failed)), sep="\t", file=written)
    tests, whole = set(), scope == set(universe.keys)
    if whole:
        tests = {test_name(t) for b in baselines for t in b.named if "/" in t}
    results = judge(universe, scope, tests, pool.failures, listing, pool.complete)
    if whole:
        results += [
            Result(
                Verdict.STALE,
                f"{file}: {key} is listed as redundant, but is no assertion",
            )
            for file, key in listing
            if file == "test" and key not in tests
        ]
    return results


def mutants(argv):
    """Plants each fault of a table, one at a time, in a copy of the
    sources, and runs the checks named beside it until one fails; as a run
    of its own, which ends as a whole, however it ends."""
    if os.environ.get("WORD_LIST_SUPERVISOR") != str(os.getppid()):
        os.execv("tools/supervise", ["tools/supervise", "tools/mutants", *argv])
    options = Options(argv)
    # A pass of the whole set records itself where the sources were HEAD's.
    head = record.clean_head() if whole_set(options) else None
    if not Path(options.table).is_file():
        raise Failure(f"tools/mutants: no table {options.table}")
    table = Table(options.table)
    rows = Path(options.table).read_text()
    if options.generated:
        made = subprocess.run(
            ["tools/generate-mutants"], stdout=subprocess.PIPE, text=True
        )
        if made.returncode != 0:
            raise Failure("tools/mutants: tools/generate-mutants failed")
        rows += "\n" + made.stdout
    table.add_lines(rows)
    equivalents = hints = {}
    if options.generated:
        equivalents = read_listing(EQUIVALENTS, "reason")
        hints = read_listing(KILLERS, "check")
    skipped = put_killers_first(table.rows, hints)
    if options.list:
        return list_faults(table, options.names[0] if options.names else None)
    if skipped:
        entries = "1 entry" if len(skipped) == 1 else f"{len(skipped)} entries"
        print(
            f"tools/mutants: {entries} of {KILLERS} skipped, as they name no fault"
            " generated, or a check their fault's row does not name",
            file=sys.stderr,
        )
    universe = redundant = scope = None
    if options.assertions:
        universe, redundant = Universe(), read_listing(REDUNDANT, "reason")
    errors = plan_errors(
        table,
        equivalents,
        universe,
        redundant or {},
        options.generated,
        bool(options.names),
    )
    if options.changed and (problem := record.problem()) is not None:
        errors.append(Result(Verdict.STALE, problem))
    changes = changes_since_whole_set(options)
    changed, owners = changes[0], (frozenset(), False)
    if options.assertions:
        named = [row for row in table.rows if row.name in options.names]
        scope = assertion_scope(universe, options, changed, named)
        if changed is not None:
            # An entry of the redundant listing added or edited is judged
            # too, with the faults that its case killed last.
            anew = listed_changed(REDUNDANT, changed)
            scope |= {name for name, key in universe.keys.items() if key in anew}
            owners = holders(scope)
    run, said = select(table, options, equivalents, changes, owners)
    errors += row_errors(run)
    if errors:
        for result in sorted(errors, key=str):
            print(result)
        raise Failure(
            "tools/mutants: the table or a listing is wrong, so no fault ran; see above",
            2 if any(result.verdict == Verdict.ERROR for result in errors) else 1,
        )
    used = list({check.index: check for row in run for check in row.checks}.values())
    check_tools(used)
    if progress_every() is not None:
        baselines = [check for check in used if check.kind not in options.passed]
        print(plan_line(run, baselines), file=sys.stderr, flush=True)

    try:
        # Where mktemp makes it: TMPDIR, not Python's own fallbacks.
        work = tempfile.mkdtemp(
            prefix="tools-mutants.", dir=os.environ.get("TMPDIR") or "/tmp"
        )
    except OSError:
        raise Failure("tools/mutants: cannot make a work directory")
    try:
        logs = Path.cwd() / "build/mutants"
        fresh_logs(logs)
        pool = Pool(work, logs, options.jobs, universe)
        if universe is not None:
            pool.every, pool.first, pool.judged = every_check_plan(
                run, scope, owners, options, changed
            )
            pool.redundant = listed_items(universe, redundant)
        baselines, results = pool.run(
            costliest_first(used, cost),
            options.passed,
            costliest_first(run, row_cost),
        )
    finally:
        shutil.rmtree(work, ignore_errors=True)
    every = said + [
        result for result in results + [b.result for b in baselines] if result
    ]
    for result in sorted(every, key=lambda result: (result.text, str(result))):
        print(result)
    if universe is not None:
        judged = assertions_judged(universe, scope, redundant, baselines, pool, logs)
        for result in judged:
            print(result)
        every += judged
    if whole_set(options):
        write_killers(table, hints, pool.killers)
    verdicts = [result.verdict for result in every]
    if Verdict.ERROR in verdicts:
        raise Failure(
            "tools/mutants: errors of the harness, so no verdict on those rows; see above"
        )
    if Verdict.SURVIVED in verdicts or Verdict.STALE in verdicts:
        raise Failure(
            "tools/mutants: not every mutant was killed, or the list of equivalent ones is stale",
            1,
        )
    if Verdict.UNNEEDED in verdicts:
        raise Failure(
            "tools/mutants: an assertion that no fault needs is not listed as redundant",
            1,
        )
    found = (
        f"{verdicts.count(Verdict.KILLED)} killed,"
        f" {verdicts.count(Verdict.STILLBORN)} stillborn,"
        f" {verdicts.count(Verdict.EQUIVALENT)} equivalent"
    )
    if universe is not None:
        found += (
            f"; assertions: {verdicts.count(Verdict.NEEDED)} needed,"
            f" {verdicts.count(Verdict.REDUNDANT)} redundant"
        )
    print(f"tools/mutants: {found}")
    if whole_set(options):
        record.write(head, len(table.rows), found)
    return 0


def generate_mutants(argv):
    """Prints the generated faults, as rows of a table with a key."""
    if argv:
        raise Failure("usage: tools/generate-mutants")
    return generate.main()


def main(command, argv):
    """Runs COMMAND from the root of the sources: its status, 2 for any error
    of its own."""
    os.chdir(Path(__file__).resolve().parents[2])
    try:
        return command(argv)
    except Failure as failure:
        sys.stdout.flush()
        print(failure, file=sys.stderr)
        return failure.status
    except Exception:
        traceback.print_exc()
        return 2

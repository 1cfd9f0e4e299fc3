"""The command line, the tools a run needs, and the status of a crash."""

import contextlib
import io
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path
from unittest import mock

from mutation import Failure, cli
from mutation.table import Table, parse_check, read_listing
from mutation.verdict import Result, Verdict


def setUpModule():
    # The runs here are this process's own: as a supervisor's child, they
    # run at once, not under tools/supervise.
    patch = mock.patch.dict(os.environ, {"WORD_LIST_SUPERVISOR": str(os.getppid())})
    patch.start()
    unittest.addModuleCleanup(patch.stop)


class Supervised(unittest.TestCase):
    def test_a_run_of_its_own(self):
        """Started by another than its supervisor, a run starts again under
        tools/supervise, with its arguments."""
        with mock.patch.dict(os.environ, {"WORD_LIST_SUPERVISOR": "none"}), mock.patch(
            "os.execv", side_effect=SystemExit
        ) as execv, self.assertRaises(SystemExit):
            cli.mutants(["--jobs", "1", "one"])
        execv.assert_called_once_with(
            "tools/supervise",
            ["tools/supervise", "tools/mutants", "--jobs", "1", "one"],
        )


TABLE = """\
# a comment
one\tREADME.md\ta\tb\tscript x
two\tREADME.md\ta\tb\tscript x | check elf
same\tREADME.md\ta\ta\tequivalent: the same text
"""


class FakePool:
    """A pool that runs nothing and kills every mutant it is given, but
    for one listed as equivalent, whose checks it passes."""

    ran = []

    def __init__(self, work, logs, jobs, universe=None):
        self.killers = {}

    def run(self, baselines, passed, rows):
        FakePool.ran = [row.name for row in rows]
        FakePool.checks = [[check.given for check in row.checks] for row in rows]
        return [], [
            Result(Verdict.EQUIVALENT, f"{row.name}: {row.listed}")
            if row.listed
            else Result(Verdict.KILLED, f"{row.name}: by it")
            for row in rows
        ]


class Selection(unittest.TestCase):
    """Which rows of a table go to the workers, and what is said of the rest."""

    def test_rows_run(self):
        # The costliest first; the lines by name.
        for names, ran, output in [
            (
                [],
                ["two", "one"],
                "killed       one: by it\nequivalent   same: the same text\nkilled       two: by it\n"
                "tools/mutants: 2 killed, 0 stillborn, 1 equivalent\n",
            ),
            (
                ["two"],
                ["two"],
                "killed       two: by it\ntools/mutants: 1 killed, 0 stillborn, 0 equivalent\n",
            ),
            (
                ["same", "one"],
                ["one"],
                "killed       one: by it\nequivalent   same: the same text\n"
                "tools/mutants: 1 killed, 0 stillborn, 1 equivalent\n",
            ),
        ]:
            with self.subTest(names=names), tempfile.TemporaryDirectory() as work:
                Path(work, "t.tsv").write_text(TABLE)
                out, here = io.StringIO(), os.getcwd()
                with mock.patch.multiple(
                    cli,
                    Pool=FakePool,
                    check_tools=mock.DEFAULT,
                    fresh_logs=mock.DEFAULT,
                    plan_errors=mock.Mock(return_value=[]),
                    row_errors=mock.Mock(return_value=[]),
                ), contextlib.redirect_stdout(out):
                    status = cli.main(cli.mutants, ["--table", f"{work}/t.tsv", *names])
                os.chdir(here)
                self.assertEqual(
                    (status, FakePool.ran, out.getvalue()), (0, ran, output)
                )


class RowErrors(unittest.TestCase):
    def test_rows_to_run(self):
        # The plan check reads the rows that are to run: a row whose text
        # has gone stops a run of every row, not a run of another.
        table = "ok\tREADME.md\t# word-list\t# word list\tscript x\n"
        table += "gone\tREADME.md\tno such text\tx\tscript x\n"
        for names, status, ran, output in [
            (["ok"], 0, ["ok"], "killed       ok: by it\n"),
            (
                [],
                2,
                None,
                "ERROR        gone: its text is not in README.md exactly once\n",
            ),
        ]:
            with self.subTest(names=names), tempfile.TemporaryDirectory() as work:
                Path(work, "t.tsv").write_text(table)
                out, here = io.StringIO(), os.getcwd()
                FakePool.ran = None
                with mock.patch.multiple(
                    cli,
                    Pool=FakePool,
                    check_tools=mock.DEFAULT,
                    fresh_logs=mock.DEFAULT,
                    case_lines=mock.Mock(return_value={"x": set()}),
                ), contextlib.redirect_stdout(out), contextlib.redirect_stderr(
                    io.StringIO()
                ):
                    got = cli.main(cli.mutants, ["--table", f"{work}/t.tsv", *names])
                os.chdir(here)
                self.assertEqual(got, status)
                self.assertEqual(FakePool.ran, ran)
                self.assertTrue(out.getvalue().startswith(output), out.getvalue())


class CommandLine(unittest.TestCase):
    def test_options(self):
        for argv, jobs, passed, changed, names in [
            ([], None, set(), False, []),
            (["--jobs", "3", "a", "b"], 3, set(), False, ["a", "b"]),
            (
                ["--passed", "check,fresh", "--passed", "script"],
                None,
                {"check", "fresh", "script"},
                False,
                [],
            ),
            (["--changed", "a"], None, set(), True, ["a"]),
            (["--changed", "3"], None, set(), True, ["3"]),
        ]:
            with self.subTest(argv=["--assertions"] + argv):
                self.assertEqual(cli.Options(["--assertions"] + argv).assertions, True)
                self.assertEqual(cli.Options(argv).assertions, False)
            with self.subTest(argv=argv):
                options = cli.Options(argv)
                self.assertEqual(
                    (
                        options.jobs if jobs else None,
                        options.passed,
                        options.changed,
                        options.names,
                    ),
                    (jobs, passed, changed, names),
                )
        self.assertEqual(cli.Options(["--table", "x.tsv"]).generated, False)
        listing = cli.Options(["--list", "tools/check"])
        self.assertEqual((listing.list, listing.names), (True, ["tools/check"]))
        self.assertEqual(cli.Options(["a"]).list, False)
        self.assertEqual(cli.Options([]).jobs, len(os.sched_getaffinity(0)))

    def test_usage(self):
        for argv in [
            ["--jobs", "0"],
            ["--jobs", "x"],
            ["--jobs"],
            ["--passed", "5"],
            ["--passed", "check,bench"],
            ["--passed", "5", "--changed"],
            ["--table"],
            ["--list", "a", "b"],
            ["-x"],
        ]:
            with self.subTest(argv=argv):
                with self.assertRaises(Failure) as raised:
                    cli.Options(argv)
                self.assertEqual(str(raised.exception), cli.USAGE)


class Requirements(unittest.TestCase):
    """What a run's checks need, on a PATH that has only the programs given,
    and the shell and sed that read a toolchain file."""

    def needs(self, programs, checks):
        with tempfile.TemporaryDirectory() as bin:
            for program in programs:
                Path(bin, program).touch(mode=0o755)
            for program in ("bash", "sed"):
                Path(bin, program).symlink_to(shutil.which(program))
            with mock.patch.dict(os.environ, {"PATH": bin}):
                try:
                    cli.check_tools([parse_check(check, "t", "r") for check in checks])
                except Failure as failure:
                    return str(failure)
        return None

    def test_requirements(self):
        build = ["cmake", "ninja", "g++"]
        s390x = ["s390x-linux-gnu-g++", "qemu-s390x"]
        for programs, checks, said in [
            (build, ["suite dev .", "check elf", "script a"], None),
            (
                build,
                ["suite dev-clang ."],
                "tools/mutants: needs clang++, from Debian's package clang",
            ),
            (build + ["clang++"], ["suite dev-clang ."], None),
            (
                ["ninja"],
                [],
                "tools/mutants: needs cmake, from Debian's package cmake\n"
                "tools/mutants: needs g++, from Debian's package g++",
            ),
            (
                build,
                ["cross s390x"],
                "tools/mutants: needs s390x-linux-gnu-g++, from Debian's package"
                " g++-s390x-linux-gnu\ntools/mutants: needs qemu-s390x, from Debian's package qemu-user",
            ),
            (build + s390x, ["cross s390x"], None),
            (
                build + s390x,
                ["cross sparc64"],
                "tools/mutants: no cmake/toolchains/sparc64.cmake for cross sparc64",
            ),
        ]:
            with self.subTest(programs=programs, checks=checks):
                self.assertEqual(self.needs(programs, checks), said)


class Statuses(unittest.TestCase):
    def status_and_error(self, command):
        error = io.StringIO()
        here = os.getcwd()
        try:
            with contextlib.redirect_stderr(error):
                return cli.main(command, []), error.getvalue()
        finally:
            os.chdir(here)

    def test_statuses(self):
        def fails(argv):
            raise Failure("it failed", 1)

        def crashes(argv):
            raise ValueError("a fault of its own")

        self.assertEqual(self.status_and_error(lambda argv: 0), (0, ""))
        self.assertEqual(self.status_and_error(fails), (1, "it failed\n"))
        status, error = self.status_and_error(crashes)
        self.assertEqual(status, 2)
        self.assertTrue(error.endswith("ValueError: a fault of its own\n"), error)

    def test_generated_rows(self):
        # The generated rows beside the table's: a listed one runs, to show
        # it is one, and a listed killer goes first.
        generated = (
            "gen_1\tREADME.md\ta\tb\tscript x\tnegate: a => b\n"
            "gen_2\tREADME.md\tc\td\tscript x | check elf\tnegate: c => d\n"
        )
        made = subprocess.CompletedProcess([], 0, stdout=generated)
        with tempfile.TemporaryDirectory() as work:
            Path(work, "t.tsv").write_text(TABLE)
            Path(work, "e.tsv").write_text(
                "README.md\tnegate: a => b\tnothing sees it\n"
            )
            Path(work, "k.tsv").write_text(
                "# first\nREADME.md\tnegate: c => d\tcheck elf\n"
            )
            out, here = io.StringIO(), os.getcwd()
            with mock.patch.multiple(
                cli,
                Pool=FakePool,
                check_tools=mock.DEFAULT,
                fresh_logs=mock.DEFAULT,
                write_killers=mock.DEFAULT,
                plan_errors=mock.Mock(return_value=[]),
                row_errors=mock.Mock(return_value=[]),
                TABLE=f"{work}/t.tsv",
                EQUIVALENTS=f"{work}/e.tsv",
                KILLERS=f"{work}/k.tsv",
            ), mock.patch.object(cli.subprocess, "run", return_value=made):
                with contextlib.redirect_stdout(out):
                    status = cli.main(cli.mutants, ["gen_1", "gen_2", "one"])
            os.chdir(here)
        self.assertEqual(status, 0)
        self.assertEqual(FakePool.ran, ["gen_2", "one", "gen_1"])
        self.assertEqual(
            FakePool.checks, [["check elf", "script x"], ["script x"], ["script x"]]
        )
        self.assertEqual(
            out.getvalue(),
            "equivalent   gen_1: nothing sees it\nkilled       gen_2: by it\nkilled       one: by it\n"
            "tools/mutants: 2 killed, 0 stillborn, 1 equivalent\n",
        )


class Listed(unittest.TestCase):
    def test_list_faults(self):
        # Each fault of the file, or of every file, with its checks; an
        # equivalent one with what the table says; a file with none fails.
        table = Table("t.tsv")
        table.add_lines(TABLE + "other\tmain.cpp\ta\tb\tcheck elf\n")
        readme = (
            "one\tREADME.md\tscript x\ntwo\tREADME.md\tscript x | check elf\n"
            "same\tREADME.md\tequivalent: the same text\n"
        )
        other = "other\tmain.cpp\tcheck elf\n"
        for file, listed in [
            ("README.md", readme),
            ("main.cpp", other),
            (None, readme + other),
        ]:
            out = io.StringIO()
            with self.subTest(file=file), contextlib.redirect_stdout(out):
                self.assertEqual(cli.list_faults(table, file), 0)
                self.assertEqual(out.getvalue(), listed)
        with self.assertRaises(Failure) as raised:
            cli.list_faults(table, "none")
        self.assertEqual(
            (str(raised.exception), raised.exception.status),
            ("tools/mutants: no faults in none", 2),
        )


class Killers(unittest.TestCase):
    """Only a run of the whole set writes the listing of killers anew."""

    def test_whole_set(self):
        for argv, whole in [
            ([], True),
            (["--assertions", "--jobs", "2"], True),
            (["--changed"], False),
            (["gen_1"], False),
            (["--table", "t.tsv"], False),
        ]:
            with self.subTest(argv=argv):
                self.assertEqual(cli.whole_set(cli.Options(argv)), whole)

    def test_write_killers(self):
        # The check that decided each fault of more than one check, the
        # listed one of a fault not decided; a note only when it differs.
        table = Table("t.tsv")
        table.add_lines(
            "gen_1\tREADME.md\ta\tb\tscript x | script y\tk1\n"
            "gen_2\tREADME.md\tc\td\tscript x | script y\tk2\n"
            "gen_3\tREADME.md\te\tf\tscript x\tk3\n"
        )
        listed = "# listed\nREADME.md\tk1\tscript x\nREADME.md\tk2\tscript x\n"
        for decided, written, note in [
            ({("README.md", "k1"): "script x"}, listed, ""),
            (
                {("README.md", "k2"): "script y", ("README.md", "k3"): "script x"},
                listed.replace("k2\tscript x", "k2\tscript y"),
                "tools/mutants: the faults were decided otherwise than K listed;"
                " it lists them anew\n",
            ),
        ]:
            with self.subTest(decided=decided), tempfile.TemporaryDirectory() as work:
                path = Path(work, "k.tsv")
                path.write_text(listed)
                error = io.StringIO()
                hints = read_listing(path, "check")
                with mock.patch.object(cli, "KILLERS", str(path)):
                    with contextlib.redirect_stderr(error):
                        cli.write_killers(table, hints, decided)
                self.assertEqual(
                    (path.read_text(), error.getvalue().replace(str(path), "K")),
                    (written, note),
                )


if __name__ == "__main__":
    unittest.main()

"""How a row's checks are read, which of them share a build, and how a
listing gives its reasons."""

import tempfile
import unittest
from pathlib import Path

from mutation import Failure
from mutation.table import parse_check, read_listing, reasons_not_once


class ParseCheck(unittest.TestCase):
    def test_checks(self):
        for given, kind, arg, pattern in [
            ("suite dev .", "suite", "dev", "."),
            ("suite dev = stdout pipe$", "suite", "dev", "= stdout pipe$"),
            ("check elf", "check", "elf", ""),
            ("cross s390x", "cross", "s390x", ""),
            ("script a_case", "script", "a_case", ""),
            ("bench", "bench", "", ""),
            ("fresh", "fresh", "", ""),
        ]:
            with self.subTest(given=given):
                check = parse_check(given, "t.tsv", "row")
                self.assertEqual(
                    (check.kind, check.arg, check.pattern), (kind, arg, pattern)
                )

    def test_errors(self):
        for given, message in [
            ("check", "t.tsv: row: no such check: check"),
            ("suite dev", "t.tsv: row: no such check: suite dev"),
            ("suite dev ", "t.tsv: row: no such check: suite dev "),
            ("bench x", "t.tsv: row: no such check: bench x"),
            ("checks elf", "t.tsv: row: no such check: checks elf"),
            ("check elf tidy", "t.tsv: row: check takes one word: check elf tidy"),
            ("cross ", "t.tsv: row: cross takes one word: cross "),
        ]:
            with self.subTest(given=given):
                with self.assertRaises(Failure) as raised:
                    parse_check(given, "t.tsv", "row")
                self.assertEqual(str(raised.exception), message)

    def test_shared_builds(self):
        # Checks of one row that name the same build build it once.
        for given, build in [
            ("suite dev .", "suite dev"),
            ("suite dev-clang .", "suite dev-clang"),
            ("cross s390x", "cross s390x"),
            ("check elf", "release"),
            ("bench", "release"),
            ("script a_case", None),
            ("fresh", None),
        ]:
            with self.subTest(given=given):
                self.assertEqual(parse_check(given, "t.tsv", "row").build, build)


class Listings(unittest.TestCase):
    """A reason written once, on a line of its own, and given by name."""

    LISTING = (
        "# a comment\n"
        "reason\tshared\tthe same for both\n"
        "reason\tunused\tgiven for none\n"
        "a.sh\tk1\t=shared\n"
        "a.sh\tk2\t=shared\n"
        "a.sh\tk3\tits own\n"
        "b.sh\tk4\tits own\n"
    )

    def listing(self, text):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        path = Path(work.name, "l.tsv")
        path.write_text(text)
        return str(path)

    def test_read_listing(self):
        path = self.listing(self.LISTING)
        self.assertEqual(
            read_listing(path, "reason"),
            {
                ("a.sh", "k1"): "the same for both",
                ("a.sh", "k2"): "the same for both",
                ("a.sh", "k3"): "its own",
                ("b.sh", "k4"): "its own",
            },
        )
        for text, message in [
            ("a.sh\tk1\t=none\n", "k1: no reason none"),
            ("a.sh\tk1\n", "k1: no reason given"),
        ]:
            with self.subTest(text=text), self.assertRaises(Failure) as raised:
                read_listing(self.listing(text), "reason")
            self.assertTrue(str(raised.exception).endswith(message), raised.exception)

    def test_reasons_not_once(self):
        path = self.listing(self.LISTING)
        self.assertEqual(
            reasons_not_once(path, "reason"),
            [
                f"{path}: written for more than one entry: its own",
                f"{path}: reason unused is given for no entry",
            ],
        )
        self.assertEqual(reasons_not_once(self.listing("a.sh\tk1\tx\n"), "reason"), [])


if __name__ == "__main__":
    unittest.main()

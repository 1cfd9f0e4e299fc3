"""How a row's checks are read, and which of them share a build."""

import unittest

from mutation import Failure
from mutation.table import parse_check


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


if __name__ == "__main__":
    unittest.main()

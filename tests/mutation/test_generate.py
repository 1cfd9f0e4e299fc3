"""The Python operators, and the statuses each operator set changes to."""

import unittest

from mutation.generate import (
    Generator,
    other_status,
    python,
    python_quoted,
    python_status,
)

SOURCE = '''\
"""A docstring: if x and y or z:
return 2
"""
# if a and b: return 1


def f(a, b):
    if a and b:
        return 2
    elif not a or "x and y":
        need("tool:package")
    while a:
        sys.exit(0)
    return 1
'''


class PythonOperators(unittest.TestCase):
    def test_faults(self):
        g = Generator(
            "tools/mutation/x.py", SOURCE.splitlines(), "script c", "mutation_x"
        )
        g.quoted = python_quoted
        python(g)
        self.assertEqual(
            [(fault.name, fault.key) for fault in g.faults],
            [
                ("gen_mutation_x_8_negate", "negate: if a and b: => if not (a and b):"),
                ("gen_mutation_x_8_swap_and", "swap_and: if a and b: => if a or b:"),
                ("gen_mutation_x_9_status", "status: return 2 (2 of 2) => return 1"),
                (
                    "gen_mutation_x_10_negate",
                    'negate: elif not a or "x and y": => elif not (not a or "x and y"):',
                ),
                (
                    "gen_mutation_x_10_swap_or",
                    'swap_or: elif not a or "x and y": => elif not a and "x and y":',
                ),
                (
                    "gen_mutation_x_11_delete",
                    'delete: need("tool:package") => (deleted)',
                ),
                ("gen_mutation_x_12_negate", "negate: while a: => while not (a):"),
                ("gen_mutation_x_13_status", "status: sys.exit(0) => sys.exit(1)"),
                ("gen_mutation_x_14_status", "status: return 1 => return 0"),
            ],
        )

    def test_text_is_unique_with_the_lines_before(self):
        lines = ["def f():", "    return 1", "def g():", "    return 1"]
        g = Generator("x.py", lines, "script c", "x", python_quoted)
        python(g)
        self.assertEqual(
            [(fault.text, fault.replacement) for fault in g.faults],
            [
                ("def f():{NL}    return 1{NL}", "def f():{NL}    return 0{NL}"),
                ("def g():{NL}    return 1{NL}", "def g():{NL}    return 0{NL}"),
            ],
        )
        self.assertEqual(
            [fault.key for fault in g.faults],
            [
                "status: return 1 (1 of 2) => return 0",
                "status: return 1 (2 of 2) => return 0",
            ],
        )


class Statuses(unittest.TestCase):
    def test_other_status(self):
        for given, changed in [
            ("exit 0", "exit 1"),
            ("exit 1", "exit 0"),
            ("return 2", "return 1"),
            ('return "$status"', "return 0"),
        ]:
            with self.subTest(given=given):
                self.assertEqual(other_status(given), changed)

    def test_python_status(self):
        for given, changed in [
            ("return 0", "return 1"),
            ("return 1", "return 0"),
            ("return 2", "return 1"),
            ("exit(2)", "exit(1)"),
            ("sys.exit(1)", "sys.exit(0)"),
        ]:
            with self.subTest(given=given):
                self.assertEqual(python_status(given), changed)


class Quoted(unittest.TestCase):
    def test_python_quoted(self):
        for text, inside in [
            ("a ", False),
            ('x = "a ', True),
            ('x = "a" ', False),
            ("x = 'a\\' ", True),
            ("x = \"it's ", True),
        ]:
            with self.subTest(text=text):
                self.assertEqual(python_quoted(text), inside)


if __name__ == "__main__":
    unittest.main()

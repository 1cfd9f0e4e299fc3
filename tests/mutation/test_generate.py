"""The Python operators, and the statuses each operator set changes to."""

import unittest

from mutation.generate import (
    Generator,
    bats_scopes,
    cmake_scopes,
    cxx_scopes,
    other_status,
    python,
    python_quoted,
    python_scopes,
    python_status,
    shell_scopes,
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
            "tools/mutation/x.py",
            SOURCE.splitlines(),
            "script c",
            "mutation_x",
            python_quoted,
            python_scopes,
        )
        python(g)
        self.assertEqual(
            [(fault.name, fault.key) for fault in g.faults],
            [
                (
                    "gen_mutation_x_8_negate",
                    "negate: if a and b: (in f) => if not (a and b):",
                ),
                (
                    "gen_mutation_x_8_swap_and",
                    "swap_and: if a and b: (in f) => if a or b:",
                ),
                ("gen_mutation_x_9_status", "status: return 2 (in f) => return 1"),
                (
                    "gen_mutation_x_10_negate",
                    'negate: elif not a or "x and y": (in f)'
                    ' => elif not (not a or "x and y"):',
                ),
                (
                    "gen_mutation_x_10_swap_or",
                    'swap_or: elif not a or "x and y": (in f) => elif not a and "x and y":',
                ),
                (
                    "gen_mutation_x_11_delete",
                    'delete: need("tool:package") (in f) => (deleted)',
                ),
                (
                    "gen_mutation_x_12_negate",
                    "negate: while a: (in f) => while not (a):",
                ),
                (
                    "gen_mutation_x_13_status",
                    "status: sys.exit(0) (in f) => sys.exit(1)",
                ),
                ("gen_mutation_x_14_status", "status: return 1 (in f) => return 0"),
            ],
        )

    def test_text_is_unique_with_the_lines_before(self):
        lines = ["def f():", "    return 1", "def g():", "    return 1"]
        g = Generator("x.py", lines, "script c", "x", python_quoted, python_scopes)
        python(g)
        self.assertEqual(
            [(fault.text, fault.replacement) for fault in g.faults],
            [
                ("def f():{NL}    return 1{NL}", "def f():{NL}    return 0{NL}"),
                ("def g():{NL}    return 1{NL}", "def g():{NL}    return 0{NL}"),
            ],
        )

    def test_key_counts_within_its_function(self):
        # The same text twice in f and once in g, and a line of the same
        # text added before f: the keys of f's and g's lines stay.
        body = ["def f():", "    return 1", "    return 1", "def g():", "    return 1"]
        keys = {}
        for lines in (body, ["def e():", "    return 1", *body]):
            g = Generator("x.py", lines, "script c", "x", python_quoted, python_scopes)
            python(g)
            keys[len(lines)] = [fault.key for fault in g.faults]
        self.assertEqual(
            keys[5],
            [
                "status: return 1 (in f) => return 0",
                "status: return 1 (in f, 2) => return 0",
                "status: return 1 (in g) => return 0",
            ],
        )
        self.assertEqual(keys[7][1:], keys[5])


class Scopes(unittest.TestCase):
    """The function or block each line of a file is in, for each kind."""

    def test_scopes(self):
        for scopes, lines, names in [
            (
                shell_scopes,
                [
                    "a=1",
                    "f() {",
                    "  g() {",
                    "    x",
                    "  }",
                    "  y",
                    "}",
                    "h() { z; }",
                    "w",
                ],
                ["", "f", "f.g", "f.g", "f.g", "f", "f", "h", ""],
            ),
            (
                python_scopes,
                [
                    "class C:",
                    "    def m(self):",
                    "",
                    "        x",
                    "    y",
                    "def f(): z",
                    "w",
                ],
                ["C", "C.m", "C.m", "C.m", "C", "f", ""],
            ),
            (
                cxx_scopes,
                [
                    "// a",
                    "class Word {",
                    "    int n;",
                    "};",
                    "int main() {",
                    "    x;",
                    "}",
                    "y",
                ],
                ["", "Word", "Word", "Word", "main", "main", "main", ""],
            ),
            (
                bats_scopes,
                ['@test "a" {', "  cat <<'X'", "}", "X", "}", "f() {", "}", "g"],
                ["a", "a", "a", "a", "a", "f", "f", ""],
            ),
            (
                cxx_scopes,
                ["class Run : public Base {};", "TEST_P(Suite, Name) {", "    x;", "}"],
                ["Run", "Suite.Name", "Suite.Name", "Suite.Name"],
            ),
            (
                cmake_scopes,
                [
                    "set(a)",
                    "function(f x)",
                    "  set(b)",
                    "endfunction()",
                    "macro(m)",
                    "endmacro()",
                ],
                ["", "f", "f", "f", "m", "m"],
            ),
        ]:
            with self.subTest(scopes=scopes.__name__):
                self.assertEqual(scopes(lines), names)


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

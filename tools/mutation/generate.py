"""Faults planted mechanically, as rows of tests/mutants.tsv with a sixth
field, the fault's key, by which the listings name it: its operator, the
line as it is, the function the line is in and which of that function's
lines of that text it is, and the line as the fault makes it. A line added,
removed or moved in another function leaves the key as it was. One set of operators for each kind of file:
 - C++ (main.cpp): delete each statement, negate each condition, change
   each number (to 0, and one more), each string (its first character
   dropped), each status, descriptor, errno and buffering mode; checked by
   the whole dev suite;
 - CMake (cmake/Hardening.cmake): drop each flag, negate each condition,
   flip each option's default and drop each command of the function that
   applies the options; checked by every gate that looks at a build's
   hardening, link or start-up, in turn, until one fails;
 - shell (the scripts of SHELL_SCRIPTS): change each status of exit and
   return, negate each if, turn each || and && (outside quotes) the other
   way round, drop each option of set -o and each requirement check
   (need); checked by the script's own cases;
 - Python (this program): negate each if, elif and while, swap each and
   and or (outside strings), change each status returned or exited with,
   drop each requirement check (need); checked by the program's cases.
A fault's text is its line with as many lines before it as make it occur
exactly once in the file."""

import re
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

from mutation import Failure

# The shell scripts with generated faults, and a check of their own after
# their cases, if any; every script but the scripts' tests, whose faults
# would weaken the cases that check the others.
SHELL_SCRIPTS = (
    ("tools/install-missing", None),
    ("tools/awk-twice", None),
    ("tools/supervise", None),
    ("tests/run_gtest.sh", None),
    (".ci/run", None),
    ("bench/counts.sh", None),
    ("tools/common.sh", None),
    ("tools/check", None),
    ("bench/cross.sh", None),
    ("tools/matrix", None),
    ("tools/fresh-machine", None),
    ("bench/startup.sh", "bench"),
)
PYTHON_LAUNCHERS = ("tools/generate-mutants", "tools/mutants")
# This program's files are checked by its unit tables, then by the cases of
# each command, the quickest first.
PYTHON_CASES = ("tools-mutation", "tools-generate-mutants", "tools-mutants")
HARDENING_CHECKS = (
    "script hardened_refuses_unoptimised_builds | check plain | check elf"
    " | check relink | bench | cross s390x | cross ppc64el"
)

WORD_CHAR = re.compile(r"[A-Za-z0-9_]")


def trim(text):
    return text.strip(" \t")


def encode(text):
    text = text.replace("\n", "{NL}")
    return "(nothing)" if text == "" else text


def shell_quoted(text):
    """Whether TEXT ends inside a quoted string, as a shell reads it."""
    quote, k = "", 0
    while k < len(text):
        c = text[k]
        if quote == "" and c == "\\":
            k += 1
        elif quote == "" and c in "\"'":
            quote = c
        elif c == quote:
            quote = ""
        elif quote == '"' and c == "\\":
            k += 1
        k += 1
    return quote != ""


def python_quoted(text):
    """Whether TEXT ends inside a string literal, as Python reads it."""
    quote, k = "", 0
    while k < len(text):
        c = text[k]
        if quote == "" and c in "\"'":
            quote = c
        elif quote != "" and c == "\\":
            k += 1
        elif c == quote:
            quote = ""
        k += 1
    return quote != ""


def other_status(match):
    """An exit or return with another status: a pass for a failure, a
    finding for anything else, and 0 for a status passed on."""
    word, _, value = match.partition(" ")
    if value == "0":
        return f"{word} 1"
    if value == "1" or not value.isdigit():
        return f"{word} 0"
    return f"{word} 1"


def python_status(match):
    """A status returned or exited with, changed as other_status does."""
    head, value = re.fullmatch(r"(.*?)([0-9]+)\)?", match).groups()
    changed = "1" if value != "1" else "0"
    return head + changed + (")" if match.endswith(")") else "")


@dataclass
class Fault:
    name: str
    file: str
    text: str
    replacement: str
    killer: str
    key: str

    def line(self):
        return "\t".join(
            (self.name, self.file, self.text, self.replacement, self.killer, self.key)
        )


def placed(text, scope, k):
    """TEXT, the Kth line of that text in SCOPE (a function, "" for none),
    as a key names it: "TEXT (in SCOPE, K)", without what is 1 or none."""
    which = ", ".join(
        part for part in (scope and f"in {scope}", k > 1 and str(k)) if part
    )
    return f"{text} ({which})" if which else text


def block_scopes(lines, opens, closes):
    """The name of the block each line is in ("" outside any), blocks
    nested within blocks named NAME.INNER: OPENS gives the name and the
    indentation of a line that opens a block, and whether it also closes
    it (a block of one line); CLOSES whether a line closes the block opened
    at an indentation."""
    stack, names = [], []
    for line in lines:
        opened = opens(line)
        inner = [name for name, _ in stack] + ([opened[0]] if opened else [])
        names.append(".".join(inner))
        if opened and not opened[2]:
            stack.append(opened[:2])
        elif stack and closes(line, stack[-1][1]):
            stack.pop()
    return names


def shell_scopes(lines):
    def opens(line):
        found = re.match(r"([ \t]*)([A-Za-z_][A-Za-z0-9_-]*)\(\) *\{(.*)$", line)
        return found and (found.group(2), found.group(1), found.group(3) != "")

    return block_scopes(lines, opens, lambda line, indent: line == indent + "}")


def cxx_scopes(lines):
    """The function, class or GoogleTest test (SUITE.NAME) of each line."""

    def opens(line):
        found = re.match(
            r"TEST(_F|_P)?\((\w+), (\w+)\)|(class|struct) (\w+)|[^ #/].*?(\w+)\(.*\{$",
            line,
        )
        if not found:
            return None
        test = found.group(2) and f"{found.group(2)}.{found.group(3)}"
        # A block of one line, as "class Run : public Base {};", closes too.
        alone = line.rstrip().endswith(("}", "};"))
        return (test or found.group(5) or found.group(6), "", alone)

    return block_scopes(lines, opens, lambda line, _: line.startswith("}"))


def bats_scopes(lines):
    """The case (or function) of each line of a file of cases, from its
    first line to the brace that closes it; a here-document's lines, a
    brace among them, are the case's own."""
    names, name, until = [], "", None
    for line in lines:
        names.append(name)
        if until is not None:
            until = None if line == until else until
        elif found := re.match(r'@test "([^"]+)" \{$|(\w+)\(\) \{$', line):
            name = names[-1] = found.group(1) or found.group(2)
        elif line == "}":
            name = ""
        elif found := re.search(r"(?<!<)<<-?['\"]?(\w+)['\"]?", line):
            until = found.group(1)
    return names


def cmake_scopes(lines):
    def opens(line):
        found = re.match(r"(function|macro)\(([A-Za-z0-9_]+)", line)
        return found and (found.group(2), "", False)

    return block_scopes(lines, opens, lambda line, _: line.startswith("end"))


def python_scopes(lines):
    """The def or class each line is in, by indentation: a line no deeper
    than a def's ends it (blank lines end nothing)."""
    stack, names = [], []
    for line in lines:
        indent = len(line) - len(line.lstrip(" "))
        while line.strip() and stack and indent <= stack[-1][1]:
            stack.pop()
        if found := re.match(r"[ ]*(def|class) (\w+)", line):
            stack.append((found.group(2), indent))
        names.append(".".join(name for name, _ in stack))
    return names


class Generator:
    """The faults of one file, whose lines are LINES, checked by KILLER."""

    def __init__(self, file, lines, killer, stem, quoted=None, scopes=None):
        self.file, self.lines, self.killer, self.stem = file, lines, killer, stem
        self.scopes = scopes(lines) if scopes else [""] * len(lines)
        self.whole = "".join(line + "\n" for line in lines)
        self.quoted = quoted
        self.seen = {}
        self.faults = []

    def count(self, text):
        n, at = 0, self.whole.find(text)
        while at >= 0:
            n += 1
            at = self.whole.find(text, at + 1)
        return n

    def emit(self, op, i, changed, deleted=False):
        """Line I (from 1) becomes CHANGED; with DELETED set the line goes."""
        line = self.lines[i - 1]
        for j in range(i, 0, -1):
            before = "".join(text + "\n" for text in self.lines[j - 1 : i - 1])
            text = before + line + "\n"
            if self.count(text) == 1:
                break
        else:
            return
        if not deleted and changed == line:
            return
        # The name: the line, the operator and, after the first, which of
        # its faults on that line.
        name = f"gen_{self.stem}_{i}_{op}"
        self.seen[name] = self.seen.get(name, 0) + 1
        if self.seen[name] > 1:
            name += f"_{self.seen[name]}"
        # The key names the line by its text and its function, and among the
        # lines of the same text there by which one it is: lines after it,
        # and those of other functions, leave it as it is.
        scope = self.scopes[i - 1]
        k = sum(
            trim(other) == trim(line) and self.scopes[n] == scope
            for n, other in enumerate(self.lines[:i])
        )
        after = "(deleted)" if deleted else trim(changed)
        key = f"{op}: {placed(trim(line), scope, k)} => {after}"
        replacement = before + ("" if deleted else changed + "\n")
        self.faults.append(
            Fault(name, self.file, encode(text), encode(replacement), self.killer, key)
        )

    def each(self, op, i, pattern, to, word=False):
        """Each match of PATTERN in line I replaced by TO (a function of the
        match, or a text with & for the match), one fault each; with WORD
        set the match must be a whole word."""
        done, rest = "", self.lines[i - 1]
        while (found := re.search(pattern, rest)) is not None:
            pre, match = rest[: found.start()], found.group(0)
            after = rest[found.end() :]
            starts_word = not word or not WORD_CHAR.search((done + pre)[-1:])
            in_quotes = self.quoted is not None and self.quoted(done + pre)
            if starts_word and not in_quotes:
                out = to(match) if callable(to) else to.replace("&", match)
                if not word or not WORD_CHAR.match(after[:1]):
                    self.emit(op, i, done + pre + out + after)
            done, rest = done + pre + match, after


def cxx(g):
    previous = ""
    for i, code in enumerate(g.lines, 1):
        if re.match(r"[ \t]*//", code) or code.startswith("#"):
            continue
        # A statement: an indented line ending in a semicolon that starts
        # where the last one ended.
        if re.match(r"    .*;[ \t]*$", code) and (
            re.search(r"[;{}][ \t]*$", previous) or re.match(r"[ \t]*(//|$)", previous)
        ):
            g.emit("delete", i, "", deleted=True)
        if found := re.search(r"if \((.*)\) \{$", code):
            g.emit("negate", i, f"{code[:found.start()]}if (!({found.group(1)})) {{")
        # Outside string literals only.
        if '"' not in code:
            g.each("zero", i, r"[0-9]+", "0", word=True)
            g.each("plus_one", i, r"[0-9]+", "&+1", word=True)
        g.each("string", i, r'"([^"\\]|\\.)+"', lambda m: '"' + m[2:])
        g.each("status", i, "EXIT_FAILURE", "EXIT_SUCCESS", word=True)
        g.each("descriptor", i, "STDOUT_FILENO", "STDERR_FILENO", word=True)
        g.each("errno", i, "errno", "EIO", word=True)
        g.each("buffering", i, "_IOFBF", "_IOLBF", word=True)
        previous = code


def cmake(g):
    bracket = in_function = False
    for i, code in enumerate(g.lines, 1):
        if bracket:
            bracket = "]]" not in code
            continue
        if "[[" in code and "]]" not in code:
            bracket = True
        if re.match(r"[ \t]*(#|\")", code) or "message(" in code:
            continue
        if code.startswith("function(word_list_harden "):
            in_function = True
        elif code.startswith("endfunction"):
            in_function = False
        g.each("drop_flag", i, r'[ (](-|LINKER:-)-?[A-Za-z_][^ )"]*', "")
        if found := re.match(r"([ \t]*(else)?)if\((.*)\)$", code):
            g.emit("negate", i, f"{found.group(1)}if(NOT ({found.group(3)}))")
        if re.fullmatch(r"  (OFF|ON)\)", code):
            g.emit("flip_default", i, "  ON)" if "OFF" in code else "  OFF)")
        if (
            in_function
            and re.fullmatch(r"    [a-z_]+\(.*\)", code)
            and not re.match(r"    (if|else|endif)\(", code)
        ):
            g.emit("delete", i, "", deleted=True)


def shell(g):
    for i, code in enumerate(g.lines, 1):
        if re.match(r"[ \t]*#", code):
            continue
        # Each status given to exit or return.
        g.each("status", i, r"(exit|return) [0-9]+", other_status)
        g.each("status", i, r'(exit|return) "\$[a-z_]+"', other_status)
        # Each test: an if negated, each || and && the other way round.
        if found := re.search(r"(^|[ \t;])(el)?if ! ", code):
            g.emit("negate", i, code[: found.end() - 2] + code[found.end() :])
        elif found := re.search(r"(^|[ \t;])(el)?if ", code):
            g.emit("negate", i, code[: found.end()] + "! " + code[found.end() :])
        g.each("swap_or", i, r"\|\|", lambda _: "&&")
        g.each("swap_and", i, "&&", lambda _: "||")
        # Each option of a set -o line dropped.
        if found := re.fullmatch(r"set -([a-z]+)o pipefail", code):
            options = found.group(1)
            for k in range(len(options)):
                g.emit(
                    "drop_option", i, f"set -{options[:k]}{options[k + 1:]}o pipefail"
                )
            g.emit("drop_option", i, f"set -{options}")
        # Each requirement check (the check for root is a test, negated).
        if re.search(r"(^|[ \t])need [a-z]", code):
            g.emit("delete", i, "", deleted=True)


def python(g):
    in_docstring = False
    for i, code in enumerate(g.lines, 1):
        quotes = code.count('"""')
        if in_docstring or quotes:
            in_docstring = in_docstring != (quotes % 2 == 1)
            continue
        if re.match(r"[ \t]*#", code):
            continue
        if found := re.fullmatch(r"([ \t]*(el)?if|[ \t]*while) (.*):", code):
            g.emit("negate", i, f"{found.group(1)} not ({found.group(3)}):")
        g.each("swap_and", i, "and", "or", word=True)
        g.each("swap_or", i, "or", "and", word=True)
        g.each(
            "status", i, r"(return |(sys\.)?exit\()[0-9]+\)?", python_status, word=True
        )
        if re.match(r"[ \t]*need\(", code):
            g.emit("delete", i, "", deleted=True)


def stem_of(file, kind):
    """The part of a fault's name that names its file."""
    if kind == "py":
        stem = file.removeprefix("tools/").removesuffix(".py")
    else:
        stem = Path(file).name.split(".")[0]
    return re.sub(r"[^A-Za-z0-9]", "_", stem)


OPERATORS = {"cxx": cxx, "cmake": cmake, "sh": shell, "py": python}
QUOTED = {"sh": shell_quoted, "py": python_quoted}
SCOPES = {
    "cxx": cxx_scopes,
    "cmake": cmake_scopes,
    "sh": shell_scopes,
    "py": python_scopes,
}


def generate(file, kind, killer):
    """The faults of FILE, whose operators are those of KIND."""
    try:
        lines = Path(file).read_text().splitlines()
    except (OSError, UnicodeDecodeError) as error:
        raise Failure(f"tools/generate-mutants: cannot read {file}: {error}")
    g = Generator(
        file, lines, killer, stem_of(file, kind), QUOTED.get(kind), SCOPES[kind]
    )
    OPERATORS[kind](g)
    return g.faults


class Cases:
    """The scripts' tests, as tests/tools_test.sh --list tells them: each
    case's name, file and tags."""

    def __init__(self):
        listed = subprocess.run(
            ["tests/tools_test.sh", "--list"], stdout=subprocess.PIPE, text=True
        )
        if listed.returncode != 0:
            raise Failure("tools/generate-mutants: tests/tools_test.sh --list failed")
        self.cases = [line.split("\t") for line in listed.stdout.splitlines()]

    def checks(self, file, stems):
        """The checks of FILE's faults, "script CASE | script CASE ...": the
        cases of the files of cases named STEMS (tests/scripts/STEM.bats),
        then those of other files tagged covers: with one of them. A file
        with no case has nothing to check its faults, and fails."""
        files = [f"tests/scripts/{stem}.bats" for stem in stems]
        covers = {f"covers:{stem}" for stem in stems}
        mine = [
            name for file in files for name, where, *_ in self.cases if where == file
        ]
        others = [
            name
            for name, where, *tags in self.cases
            if where not in files and covers & set(",".join(tags).split(","))
        ]
        if not mine + others:
            raise Failure(
                f"tools/generate-mutants: no cases for {file} in {files[0]}", 1
            )
        return " | ".join(f"script {name}" for name in mine + others)


def own_stem(file):
    """The name of a script's file of cases: its path with no leading dot,
    no .sh, and - for /."""
    return file.removeprefix(".").removesuffix(".sh").replace("/", "-")


def python_files():
    return sorted(
        PYTHON_LAUNCHERS + tuple(map(str, Path("tools/mutation").glob("*.py")))
    )


def every_fault():
    cases = Cases()
    faults = generate("main.cpp", "cxx", "suite dev .")
    for script, extra in SHELL_SCRIPTS:
        checks = cases.checks(script, [own_stem(script)])
        faults += generate(script, "sh", checks + (f" | {extra}" if extra else ""))
    for file in python_files():
        faults += generate(file, "py", cases.checks(file, PYTHON_CASES))
    faults += generate("cmake/Hardening.cmake", "cmake", HARDENING_CHECKS)
    return faults


def main():
    sys.stdout.write("".join(fault.line() + "\n" for fault in every_fault()))
    return 0

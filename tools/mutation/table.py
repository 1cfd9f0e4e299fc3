"""The rows of a table of faults (tests/mutants.tsv, or the generator's),
the checks they name, and the listings beside them."""

from dataclasses import dataclass, field
from pathlib import Path

from mutation import Failure

# The kinds of check that take one word, a gate, an architecture or a case.
ONE_WORD = ("check", "cross", "script")


@dataclass
class Check:
    """A check as a row names it: its kind, its argument (a preset, a gate,
    an architecture or a case) and, for a suite, its ctest pattern."""

    given: str
    index: int
    kind: str
    arg: str = ""
    pattern: str = ""

    @property
    def build(self):
        """The build this check needs; checks of one row that need the same
        build share it, as nothing between them changes the sources."""
        if self.kind in ("suite", "cross"):
            return f"{self.kind} {self.arg}"
        if self.kind in ("check", "bench"):
            return "release"
        return None


@dataclass
class Row:
    """A fault: a text of a file and its replacement, and what kills it.
    A generated row has a key, by which the listings name it."""

    name: str
    file: str
    text: str
    replacement: str
    killer: str
    key: str = ""
    checks: list = field(default_factory=list)
    # Its listed killer goes first; or the one listed is no check of its.
    hinted: bool = False
    stale_hint: bool = False
    # Why the equivalents' listing says nothing can observe it, if it does.
    listed: str = None
    # Its table and line there, as --changed reads a diff.
    at: tuple = ()

    @property
    def generated(self):
        return self.key != ""

    @property
    def entry(self):
        """Its name in the listings: file and key."""
        return (self.file, self.key)

    def equivalent_reason(self):
        """Why the table says nothing can observe it, or None."""
        if not self.killer.startswith("equivalent:"):
            return None
        return self.killer.removeprefix("equivalent: ")


def expand(text):
    """The table's {NL} as newlines, (nothing) as the empty string."""
    text = text.replace("{NL}", "\n")
    return "" if text == "(nothing)" else text


def parse_check(given, table, row):
    """The check that GIVEN names, for row ROW of TABLE, with no index yet."""
    kind, _, rest = given.partition(" ")
    if kind == "suite" and " " in rest[:-1]:
        arg, _, pattern = rest.partition(" ")
        return Check(given, -1, kind, arg, pattern)
    if kind in ONE_WORD and given.startswith(kind + " "):
        if rest == "" or " " in rest:
            raise Failure(f"{table}: {row}: {kind} takes one word: {given}")
        return Check(given, -1, kind, rest)
    if given in ("bench", "fresh"):
        return Check(given, -1, given)
    raise Failure(f"{table}: {row}: no such check: {given}")


class Table:
    """The rows, and the distinct checks they name, in the order of their
    first naming (a check's index names its baseline's log)."""

    def __init__(self, source):
        self.source = source
        self.rows = []
        self.checks = {}

    def check(self, given, row):
        if given not in self.checks:
            check = parse_check(given, self.source, row)
            check.index = len(self.checks)
            self.checks[given] = check
        return self.checks[given]

    def add_lines(self, text):
        """The rows of TEXT, a table's lines; a row's checks are separated
        by " | ", and a generated row has its key as a sixth field."""
        for n, line in enumerate(text.splitlines(), 1):
            fields = line.strip("\t").split("\t", 5)
            name = fields[0]
            if name == "" or name.startswith("#"):
                continue
            if len(fields) < 5 or fields[4] == "":
                raise Failure(f"{self.source}: {name}: not five fields")
            row = Row(*fields, at=(self.source, n))
            if row.equivalent_reason() is None:
                row.checks = [self.check(one, name) for one in row.killer.split(" | ")]
            self.rows.append(row)


def read_listing(path, what):
    """The entries of a listing (file, key, WHAT, tab-separated), by file
    and key. A reason written for several entries is written once, on a
    line of its own ("reason", a name, the text), and an entry gives it as
    "=NAME"."""
    listing, reasons, _ = listing_lines(path, what)
    for entry, given in listing.items():
        if given.startswith("="):
            if given[1:] not in reasons:
                raise Failure(f"{path}: {entry[1]}: no reason {given[1:]}")
            listing[entry] = reasons[given[1:]]
    return listing


def listing_lines(path, what):
    """A listing's entries as written, its reasons by name, and the line of
    each entry."""
    try:
        text = Path(path).read_text()
    except OSError:
        raise Failure(f"tools/mutants: no {path}")
    listing, reasons, lines = {}, {}, {}
    for n, line in enumerate(text.splitlines(), 1):
        fields = line.strip("\t").split("\t", 2)
        if fields[0] == "" or fields[0].startswith("#"):
            continue
        if len(fields) < 3 or "" in fields[1:]:
            key = fields[1] if len(fields) > 1 else ""
            raise Failure(f"{path}: {key}: no {what} given")
        if fields[0] == "reason":
            reasons[fields[1]] = fields[2]
        else:
            listing[(fields[0], fields[1])] = fields[2]
            lines[(fields[0], fields[1])] = n
    return listing, reasons, lines


def entry_lines(path):
    """The line of each entry of a listing, by file and key."""
    return listing_lines(path, "reason")[2]


def reasons_not_once(path, what):
    """What a listing says more than once, or names and never uses: a text
    written in full for two entries, a reason that no entry gives."""
    listing, reasons, _ = listing_lines(path, what)
    given = list(listing.values())
    twice = sorted(
        {text for text in given if given.count(text) > 1 and text[:1] != "="}
    )
    unused = sorted(name for name in reasons if f"={name}" not in given)
    return [f"{path}: written for more than one entry: {text}" for text in twice] + [
        f"{path}: reason {name} is given for no entry" for name in unused
    ]


def put_killers_first(rows, killers):
    """Puts each generated row's listed killer first among its checks: it
    most likely decides the fault again, sparing the checks before it. The
    listing only orders the work: the entries that name no generated fault,
    or a check their fault's row does not name, are skipped, and returned."""
    used = set()
    for row in rows:
        hint = killers.get(row.entry) if row.generated else None
        first = [check for check in row.checks if check.given == hint]
        row.stale_hint = hint is not None and not first
        if not first:
            continue
        used.add(row.entry)
        row.checks = first[:1] + [check for check in row.checks if check.given != hint]
        row.hinted = True
    return [entry for entry in killers if entry not in used]

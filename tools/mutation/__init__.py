"""Planted faults and the checks that must catch them.

tools/mutants and tools/generate-mutants are launchers of this package:
  table     the rows of a table of faults, their checks, and the listings
  generate  the faults planted mechanically, one set of operators per kind
            of file
  plan      which rows run (names, --changed), and in which order
  record    the record of the whole set's last pass
  verdict   the one verdict type, and what a check's outcome means
  workers   the copies of the sources, the builds, the checks, the pool
  cli       the two commands: their arguments, their report and status
"""

import subprocess


def common(function, *arguments, **options):
    """A function of tools/common.sh, in a shell of its own, as
    subprocess.run runs it with OPTIONS; its output is text."""
    return subprocess.run(
        [
            "bash",
            "-c",
            'source tools/common.sh && "$@"',
            "common",
            function,
            *arguments,
        ],
        stdout=subprocess.PIPE,
        text=True,
        **options,
    )


class Failure(Exception):
    """An error that ends a command: its message, and its status."""

    def __init__(self, message, status=2):
        super().__init__(message)
        self.status = status

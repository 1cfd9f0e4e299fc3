"""What a worker keeps of a fault it checked: the check that decided it,
as the listing of killers that a run of the whole set writes."""

import tempfile
import unittest
from concurrent.futures import Future
from pathlib import Path
from types import SimpleNamespace
from unittest import mock

from mutation import workers
from mutation.verdict import Result, Verdict


def done(value):
    future = Future()
    future.set_result(value)
    return future


class Killers(unittest.TestCase):
    def test_killer_of_each_verdict(self):
        """A fault killed or stillborn has the check that decided it as its
        killer; one that survived, or that the harness could not decide,
        has none."""
        check = SimpleNamespace(
            given="script a_case", build="none", index=0, kind="script"
        )
        row = SimpleNamespace(
            name="a_fault", entry=("a", "key"), checks=[check], file="a"
        )
        for verdict, killers in [
            (Verdict.KILLED, {row.entry: "script a_case"}),
            (Verdict.STILLBORN, {row.entry: "script a_case"}),
            (Verdict.SURVIVED, {}),
            (Verdict.ERROR, {}),
        ]:
            with self.subTest(verdict=verdict), tempfile.TemporaryDirectory() as work:
                pool = workers.Pool(work, work, 1)
                pool.baselines = {check.index: done(workers.Baseline())}
                with mock.patch.multiple(
                    workers,
                    read_anew=mock.Mock(return_value=True),
                    build=mock.Mock(return_value=True),
                    run_check=mock.Mock(return_value=1),
                    decide=mock.Mock(return_value=Result(verdict, "a_fault")),
                ):
                    pool.checked(row, Path(work))
                self.assertEqual(pool.killers, killers)


if __name__ == "__main__":
    unittest.main()

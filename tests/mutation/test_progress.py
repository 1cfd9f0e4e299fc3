"""How far a run is: a line at most every so many seconds as faults are
decided, at least that often while none is, and none when asked."""

import io
import unittest
from contextlib import redirect_stderr

from mutation.progress import Progress


class Time:
    """A clock that moves only when waited on, or told to; the run ends
    after WAITS waits."""

    def __init__(self, waits=0):
        self.now, self.waits = 0, waits

    def clock(self):
        return self.now

    def wait(self, seconds):
        self.now += seconds
        self.waits -= 1
        return self.waits < 0

    def set(self):
        pass


def lines(setting, steps, waits=0):
    """What a run says with PROGRESS_EVERY=SETTING: STEPS each a time and
    whether the fault decided then survived, then WAITS waits of the line
    that comes while none is."""
    time, said = Time(waits), io.StringIO()
    with redirect_stderr(said):
        progress = Progress("who", 3, setting, time.clock, time)
        for now, survived in steps:
            time.now = now
            progress.decided_one(survived)
        if waits:
            progress.tick()
    return said.getvalue().splitlines()


class Lines(unittest.TestCase):
    def test_as_faults_are_decided(self):
        for setting, expected in [
            (
                "0",
                [
                    "who: 1 of 3 faults decided, 0 survived, in 10 s",
                    "who: 2 of 3 faults decided, 1 survived, in 29 s",
                    "who: 3 of 3 faults decided, 1 survived, in 40 s",
                ],
            ),
            ("30", ["who: 3 of 3 faults decided, 1 survived, in 40 s"]),
            ("off", []),
        ]:
            with self.subTest(setting=setting):
                steps = [(10, False), (29, True), (40, False)]
                self.assertEqual(lines(setting, steps), expected)

    def test_while_none_is_decided(self):
        # One line every 30 s from the last, whatever said it.
        self.assertEqual(
            lines("30", [(20, False)]) + lines("30", [(35, False)], waits=2),
            [
                "who: 1 of 3 faults decided, 0 survived, in 35 s",
                "who: 1 of 3 faults decided, 0 survived, in 65 s",
                "who: 1 of 3 faults decided, 0 survived, in 95 s",
            ],
        )

"""How far a long run is, on standard error, as its pieces of work end: a
line at most every PROGRESS_EVERY seconds (30 when unset), and at least
that often while none ends; 0 for a line as each ends, any other word for
none."""

import os
import sys
import threading
import time


def every(setting=None):
    """The seconds between lines that SETTING (PROGRESS_EVERY's when None)
    gives, or None for none."""
    value = os.environ.get("PROGRESS_EVERY", "30") if setting is None else setting
    return int(value) if value.isdigit() else None


class Progress:
    """The lines of WHO, on its TOTAL faults: how many have been decided,
    how many of them survived, and when; SETTING (for PROGRESS_EVERY),
    CLOCK and DONE (an event that the line every so many seconds waits on)
    as a test gives them."""

    def __init__(self, who, total, setting=None, clock=time.monotonic, done=None):
        self.who, self.total, self.every = who, total, every(setting)
        self.decided = self.survived = 0
        self.clock = clock
        self.begun = self.said = clock()
        self.lock = threading.Lock()
        self.done = threading.Event() if done is None else done
        self.ticker = threading.Thread(target=self.tick, daemon=True)

    def __enter__(self):
        if self.every:
            self.ticker.start()
        return self

    def __exit__(self, *_):
        self.done.set()
        if self.ticker.is_alive():
            self.ticker.join()

    def tick(self):
        """While no fault is decided, a line every EVERY seconds."""
        while True:
            with self.lock:
                left = self.said + self.every - self.clock()
                if left <= 0:
                    self.say()
                    left = self.every
            if self.done.wait(left):
                return

    def decided_one(self, survived):
        with self.lock:
            self.decided += 1
            self.survived += survived
            if self.every is not None and self.clock() - self.said >= self.every:
                self.say()

    def say(self):
        now = self.clock()
        print(
            f"{self.who}: {self.decided} of {self.total} faults decided,"
            f" {self.survived} survived, in {int(now - self.begun)} s",
            file=sys.stderr,
            flush=True,
        )
        self.said = now

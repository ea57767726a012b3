"""A probe `watch` started before a window opens: it waits for the window inside Wine and records
every change of its text (or a control's) with its time there, so a slow machine can neither hide
a state that lasts a moment nor make one look late."""
from __future__ import annotations

import json

from .wine import deadline, poll


class WindowFollower:
    """Starts `probe watch` with `args` (a window handle, or --title/--class ...) for `seconds` at
    most and waits until it is looking at or for the window; `lines()` waits for it to end and
    gives its readings."""

    def __init__(self, wine, build, args: list[object], seconds: float) -> None:
        self.seconds = seconds
        self.process = wine.start(build.probe_exe, [
            "watch", *args, "--duration", int(seconds * 1000), "--timeout", int(deadline(30) * 1000)])
        # Following a window by handle, it reads it at once; by title or class, it first says it waits.
        assert poll(lambda: '"waiting"' in self.process.stdout() or '"t":' in self.process.stdout(), 30, 0.05), \
            self.process.stdout()

    def lines(self) -> list[dict]:
        # The watch ends by itself within its duration; the margin covers a slow start in the guest.
        self.process.wait(self.seconds + deadline(60))
        return [json.loads(line) for line in self.process.stdout().splitlines() if line.startswith("{")]

"""The timer and hot-key messages a window's thread takes, recorded inside Wine as it takes them
(`probe messages`): a scenario that proves that nothing happens waits until the message that
could have done it was handled, instead of waiting a time and hoping it came."""
from __future__ import annotations

import json

from .wine import deadline, poll

# The main window's timer ids (src/ui/MainWindowLayout.h) and its hot-key ids.
TIMER_IDS = {"about": 11, "compare": 12, "money": 13, "power": 14, "watch": 15}


class MessageRecorder:
    """Starts `probe messages HWND` and waits until it records; `records()` gives what the thread
    took so far as {"t": tick ms, "message": "timer"|"hotkey"|"mark", "id": n}, in order."""

    def __init__(self, wine, build, hwnd: int, seconds: float = 300) -> None:
        self.process = wine.start(build.probe_exe, ["messages", hwnd, "--duration", int(seconds * 1000),
                                                    "--timeout", int(deadline(20) * 1000)])
        assert poll(lambda: '"recording"' in self.process.stdout() or not self.process.alive(), 30, 0.05), \
            self.process.stdout()
        assert '"recording"' in self.process.stdout(), self.process.stdout()

    def records(self) -> list[dict]:
        lines = [json.loads(line) for line in self.process.stdout().splitlines() if line.startswith("{")]
        return [line for line in lines if "message" in line]

    def handled(self, message: str, ident: int | None = None) -> list[int]:
        """Ticks of each `message` (with that id) the thread has taken and handled: a mark was
        taken after it, so its handler had returned."""
        records = self.records()
        last_mark = max((i for i, r in enumerate(records) if r["message"] == "mark"), default=-1)
        return [r["t"] for i, r in enumerate(records[:last_mark])
                if r["message"] == message and (ident is None or r["id"] == ident)]

    def count(self, message: str, ident: int | None = None) -> int:
        """How many such messages the thread has taken so far, handled or not: taken before an
        action, it is what `wait_handled(after=...)` counts from."""
        return sum(1 for r in self.records() if r["message"] == message and (ident is None or r["id"] == ident))

    def wait_handled(self, message: str, ident: int | None = None, count: int = 1, after: int | None = None,
                     timeout: float = 10) -> list[int]:
        """Waits until `count` more such messages than `after` (by default: than taken now) have
        been handled; returns the ticks of all handled ones."""
        before = self.count(message, ident) if after is None else after
        found = poll(lambda: len(self.handled(message, ident)) >= before + count, timeout, 0.05)
        assert found, f"the thread did not handle {count} {message} {ident}: {self.records()[-20:]}"
        return self.handled(message, ident)

    def wait_stopped(self, ident: int, period_ms: int, timeout: float = 10) -> None:
        """Waits until the timer `ident` has stopped: the thread went on handling other messages
        for two and a half of its periods after its last tick (a running timer would have ticked
        twice in that time)."""
        def stopped() -> bool:
            records = self.records()
            ticks = [r["t"] for r in records if r["message"] == "timer" and r["id"] == ident]
            last = ticks[-1] if ticks else None
            return last is not None and any(r["t"] >= last + 2.5 * period_ms for r in records)
        assert poll(stopped, timeout, 0.1), f"timer {ident} still ticks: {self.records()[-20:]}"

    def stop(self) -> None:
        self.process.kill()


def caught_up(probe, window: dict) -> None:
    """Returns once the window's thread has answered a message sent now: whatever it was handling
    (a click's notification, say) has been handled."""
    assert poll(lambda: probe.one("responding", window["hwnd"])["responding"], 10, 0.1), "the window does not answer"

"""The soak's judgement of one lock's writes in a match (tests/e2e/soak_scenario.py), natively: a
lock on its 2000 ms beat, ticks held back a little, passes; a lock whose writes come a little too
seldom, or one tick held back for longer than any timer is on these hosts, is late."""
from __future__ import annotations

import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))
from soak_scenario import PERIOD_MS, TIMER_LATE_MS, judge  # noqa: E402


def beat(every: float, count: int, start: float = 1000.0) -> list[float]:
    return [start + i * every for i in range(count)]


@pytest.mark.parametrize("times, late", [
    (beat(2000, 20), 0),
    # Ticks held back by up to 400 ms, each on the beat of the one before.
    ([1000, 3400, 5400, 7750, 9750, 11750], 0),
    # A lock that writes every 2600 ms or every 3900 ms: each write after the first is late.
    (beat(2600, 10), 9),
    (beat(3900, 8), 7),
    # One tick held back by more than a timer's lateness.
    ([1000, 3000, 5000, 7600, 9600], 1),
])
def test_writes_are_late_beyond_the_timers_lateness(times, late):
    # The match began at 0; its first write is due one period later; it ends one period after the last.
    judged = judge(times, 0.0, PERIOD_MS, times[-1] + PERIOD_MS)
    assert len(judged["late"]) == late, judged
    assert (judged["max_gap_ms"] <= PERIOD_MS + TIMER_LATE_MS) == (late == 0), judged


def test_a_match_left_without_writes_before_the_kill_is_late():
    judged = judge(beat(2000, 5), 0.0, PERIOD_MS, 1000 + 4 * 2000 + PERIOD_MS + TIMER_LATE_MS + 1)
    assert [item.get("before_kill") for item in judged["late"]] == [True], judged

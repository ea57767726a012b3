"""The timing checker of the end-to-end scenarios (tests/e2e/harness/timing.py), natively, against
tick lists of right timers on busy machines and of wrong programs: a loosened check fails here, in
every run of the test command, without a Windows program."""
from __future__ import annotations

import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness.timing import off_beat  # noqa: E402

# The lateness the scenarios allow, natively and in the emulated guest (900 ms x the slow factor
# for the locks' 2000 ms, 600 ms x it for the About count's 1 s).
LOCK_LATE = {"native": 1350, "guest": 3600}
ABOUT_LATE = {"native": 0.9, "guest": 2.4}
RIGHT, WRONG = True, False


@pytest.mark.parametrize("host", ["native", "guest"])
@pytest.mark.parametrize("times, period, late, right", [
    # Right timers: on the beat, or single ticks held back with the next one on the old beat.
    ([0, 1, 2, 3, 4], 1, ABOUT_LATE, RIGHT),
    ([0, 1.6, 2.0, 3.0, 4.0], 1, ABOUT_LATE, RIGHT),
    ([0, 1.9, 2.0, 3.8, 4.0, 5.0], 1, ABOUT_LATE, RIGHT),
    ([0, 2727, 3799, 6000], 2000, LOCK_LATE, RIGHT),
    ([0, 2900, 4000, 6000, 8700, 10000], 2000, LOCK_LATE, RIGHT),
    ([0.4, 1.0], 1, ABOUT_LATE, RIGHT),
    # Too fast, or held back for seconds.
    ([0, 0.5, 1, 1.5, 2], 1, ABOUT_LATE, WRONG),
    ([0, 1, 2, 8, 9], 1, ABOUT_LATE, WRONG),
    # A longer period: within a stretched lateness only the median spacing, or the count, shows it.
    ([0, 1.3, 2.6, 3.9, 5.2], 1, ABOUT_LATE, WRONG),
    ([0, 2600, 5200, 7800, 10400], 2000, LOCK_LATE, WRONG),
    # A 1300 ms About count seen for three ticks; a 3000 ms watch seen for three.
    ([0, 1.3, 2.6], 1, ABOUT_LATE, WRONG),
    ([0, 3000, 6000], 2000, LOCK_LATE, WRONG),
    # A lock that writes twice in one tick, or skips one.
    ([0, 2000, 2000.5, 4000, 6000, 8000], 2000, LOCK_LATE, WRONG),
    ([0, 2000, 6000, 8000], 2000, LOCK_LATE, WRONG),
    ([0, 2000, 4100, 4150, 6000], 2000, LOCK_LATE, WRONG),
    # A first tick late by most of a period, then one on the beat: as a tick list it cannot be told
    # from one tick too many, so it is not taken for a right timer.
    ([0.9, 1.0, 2.8, 3.0, 4.1, 5.0], 1, ABOUT_LATE, WRONG),
    ([0.6, 1.0], 1, ABOUT_LATE, WRONG),
    ([0], 1, ABOUT_LATE, WRONG),
])
def test_ticks_are_laid_on_a_beat_and_counted_against_the_time(times, period, late, right, host):
    found = off_beat(times, period, late[host])
    assert (found is None) == right, found or "a wrong timer passed"

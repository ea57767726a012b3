"""The harness's own promises that the scenarios rely on."""
from __future__ import annotations

import pytest

from harness import poll
from harness.timing import off_beat


def test_a_program_nobody_tracks_is_found_as_left_behind_and_ended_by_its_windows_id(wine, build, probe):
    # Started untracked, like a program that a program of the scenario starts itself.
    stray = wine.start(build.ravkit_exe, track=False)
    try:
        found = poll(lambda: [p for p in wine.leftovers() if p["name"] == "Ravkit.exe"], timeout=10)
        assert found, "the check after each scenario would miss it"
        assert probe.one("kill", found[0]["pid"])["terminated"]
        stray.wait(10)  # ended; its Linux exit status after a TerminateProcess is not the code given
        assert poll(lambda: not wine.leftovers(), timeout=5)
    finally:
        stray.kill()


def test_the_prefix_runs_with_code_page_936_on_a_1024_by_768_screen(probe):
    screen = probe.one("screen")
    assert screen["acp"] == 936
    assert (screen["width"], screen["height"]) == (1024, 768)


@pytest.mark.parametrize("times, period, late, fault", [
    ([0, 1, 2, 3, 4], 1, 2.4, None),
    # One tick 0.6 late; the next keeps the beat and comes 0.4 after it.
    ([0, 1.6, 2.0, 3.0, 4.0], 1, 2.4, None),
    # A lock tick held back 727 ms, the next on the old beat (times in ms).
    ([0, 2727, 3799, 6000], 2000, 3600, None),
    ([0, 0.5, 1, 1.5, 2], 1, 2.4, "faster"),
    # Held back for seconds (a window that did not answer).
    ([0, 1, 2, 8, 9], 1, 2.4, "after its beat"),
    # A longer period drifts off the beat ...
    ([0, 1.5, 3, 4.5, 6], 1, 1.0, "after its beat"),
    # ... but within a lateness stretched for a slow machine, only its median spacing shows it.
    ([0, 1.3, 2.6, 3.9, 5.2], 1, 2.4, "slower"),
    ([0, 2600, 5200, 7800, 10400], 2000, 3600, "slower"),
    # A right timer on a busy machine: single ticks late by up to a second, the median on period.
    ([0.9, 1.0, 2.8, 3.0, 4.1, 5.0], 1, 2.4, None),
    ([0, 2900, 4000, 6000, 8700, 10000], 2000, 3600, None),
    # Two ticks only: one late, the next on its beat.
    ([0.6, 1.0], 1, 2.4, None),
    ([0], 1, 2.4, "too few"),
])
def test_ticks_are_laid_on_a_beat_so_a_late_one_is_not_taken_for_a_fast_timer(times, period, late, fault):
    found = off_beat(times, period, late)
    assert (found is None) if fault is None else (found is not None and fault in found), found

"""The harness's own promises that the scenarios rely on."""
from __future__ import annotations

import pytest

from harness import poll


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

"""The gate of the scenarios' second runner (scripts/load_gate_rule.py), over made-up lists of the
host's other load, one sample every 2 s: it opens only after a quiet spell, closes soon after a
build starts beside the scenarios, and does not flap on single spikes."""
from __future__ import annotations

import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
from load_gate_rule import Gate  # noqa: E402

PERIOD = 2.0
TIERS = [1.9] * 150          # the test command's own builds: both processors for 5 minutes
QUIET = [0.05] * 10          # 20 s of nothing else
BUILD = [1.8] * 30           # a parallel build starts


def changes(loads):
    """(sample index, True/False) for every change of the gate."""
    gate = Gate(PERIOD)
    return [(i, c) for i, load in enumerate(loads) if (c := gate.add(load)) is not None]


@pytest.mark.parametrize("loads, expected", [
    # Never opens while the tiers run; opens once the last 20 s were quiet on the whole (the mean).
    (TIERS + QUIET + [0.05] * 50, [(158, True)]),
    # A short spike after the tiers (a link step after a pause) is taken into that mean.
    (TIERS + [0.05] * 6 + [1.5] + QUIET, [(159, True)]),
    # A build beside the scenarios closes it within 6 s (three samples) of its start.
    (QUIET + [0.05] * 10 + BUILD, [(9, True), (21, False)]),
    # One busy sample among quiet ones (a compile of a second) does not close it.
    (QUIET + [1.9] + [0.05] * 20, [(9, True)]),
    # A host busy all the time never opens it: one runner, as before.
    ([1.0] * 400, []),
    # Just under the opening load opens, just over does not.
    ([0.34] * 10, [(9, True)]),
    ([0.36] * 40, []),
])
def test_the_gate_opens_after_a_quiet_spell_and_closes_beside_a_build(loads, expected):
    assert changes(loads) == expected


def test_the_gate_opens_again_only_after_a_whole_quiet_spell_once_the_build_ends():
    # The guest side lets the rest go for good once it closed; the gate only says what the host has.
    assert changes(QUIET + BUILD + QUIET) == [(9, True), (12, False), (48, True)]
    # Closed by a build that ends at once: the quiet samples from before do not open it again.
    assert changes(QUIET + [1.8] * 3 + [0.05] * 9) == [(9, True), (12, False)]

"""The gate of the scenarios' second runner (scripts/load_gate_rule.py), over made-up lists of the
host's other load, one sample every 2 s: it opens only after a quiet spell, closes soon after a
build starts beside the scenarios, and does not flap on single spikes."""
from __future__ import annotations

import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
from load_gate_rule import Gate, other_load  # noqa: E402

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
    # A build beside the scenarios closes it within 8 s (four samples) of its start.
    (QUIET + [0.05] * 10 + BUILD, [(9, True), (21, False)]),
    # So does one compile at a time, which beside both runners gets about 0.6 of a processor.
    (QUIET + [0.05] * 10 + [0.6] * 10, [(9, True), (23, False)]),
    # One busy sample among quiet ones (a compile of a second) does not close it, nor do the
    # yielding tiers' system time and its spikes.
    (QUIET + [1.9] + [0.05] * 20, [(9, True)]),
    (QUIET + [0.3, 0.1, 0.4, 0.2, 0.75, 0.3, 0.1, 0.45] * 5, [(9, True)]),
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
    assert changes(QUIET + BUILD + QUIET) == [(9, True), (13, False), (48, True)]
    # Closed by a build that ends at once: the quiet samples from before do not open it again.
    assert changes(QUIET + [1.8] * 3 + [0.05] * 9) == [(9, True), (13, False)]


def stat_line(user=0, nice=0, system=0, idle=0, iowait=0, irq=0, softirq=0, steal=0, guest=0, guest_nice=0):
    return f"cpu  {user} {nice} {system} {idle} {iowait} {irq} {softirq} {steal} {guest} {guest_nice}\n"


START = stat_line(100_000, 50_000, 20_000, 900_000, 1_000, 0, 500, 0, 0, 0)


def after(**ticks):
    """START plus the ticks of 2 s (100 a second on each processor) given by kind."""
    fields = dict(zip(["user", "nice", "system", "idle", "iowait", "irq", "softirq", "steal", "guest", "guest_nice"],
                      [int(v) for v in START.split()[1:]]))
    return stat_line(**{k: v + ticks.get(k, 0) for k, v in fields.items()})


@pytest.mark.parametrize("ticks, emulator, niced, load", [
    # The emulator alone, at nice 0: nothing else.
    (dict(user=180, system=20, idle=200), (180, 20), False, 0.0),
    # The test command's own tiers beside it, at a positive nice value: their user time yields,
    # and so does their system time (shared out as the user time is).
    (dict(user=180, nice=150, system=60, idle=10), (180, 20), False, 0.0),
    # A little at nice 0 beside them: its share of the system time is counted with it.
    (dict(user=190, nice=150, system=40, idle=20), (180, 20), False, (10 + 20 * 10 / 160) / 200),
    # A build at nice 0 beside the emulator is counted whole.
    (dict(user=370, system=30, idle=0), (180, 20), False, 1.0),
    # A build at nice 0 beside the emulator and the niced tiers: its user time and its half of the
    # others' system time.
    (dict(user=280, nice=100, system=60, idle=0), (180, 20), False, (100 + 40 * 0.5) / 200),
    # Guest time is part of user time already, not counted twice.
    (dict(user=200, guest=200, system=0, idle=200), (100, 0), False, 0.5),
    # Interrupts and time stolen by a hypervisor take a processor too.
    (dict(user=100, irq=20, softirq=20, steal=60, idle=200), (100, 0), False, 0.5),
    # An emulator that runs niced itself: a niced build beside it no longer yields to it.
    (dict(nice=400), (200, 0), True, 1.0),
    (dict(nice=300, system=100), (150, 50), True, 1.0),
    # An emulator that ended in between counts as nothing, and no load is below none.
    (dict(user=100, idle=300), (-5_000, -100), False, 0.5),
    (dict(user=10, idle=390), (200, 0), False, 0.0),
])
def test_the_other_load_leaves_out_the_emulator_and_what_yields_to_it(ticks, emulator, niced, load):
    assert other_load(START, after(**ticks), *emulator, 2.0, 100, niced) == pytest.approx(load)

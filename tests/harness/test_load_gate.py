"""The gate of the scenarios' second runner (scripts/load_gate_rule.py), over made-up lists of the
host's other load, one sample every 2 s: it opens only after a quiet spell, closes soon after a
build starts beside the scenarios, and does not flap on single spikes. Also what it counts as the
scenarios' own load: the guest's emulator, or the runners' process tree with what Wine's programs
leave behind (scripts/subreaper.py, run for real here)."""
from __future__ import annotations

import os
import subprocess
import sys
import time
from pathlib import Path

import pytest

SCRIPTS = Path(__file__).resolve().parents[2] / "scripts"
sys.path.insert(0, str(SCRIPTS))
from load_gate_rule import Gate, Process, other_load, parse_stat, processes, program_ticks, tree_ticks  # noqa: E402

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


def proc(pid, parent, name="wine", user=0, system=0, children_user=0, children_system=0, nice=0):
    return Process(pid, parent, name, user, system, children_user, children_system, nice)


# The host's processes while Wine runs there: the subreaper (100) runs the runners' script (101)
# and has taken over Wine's server (103, detached by its starter) and a Windows program (104)
# whose starter ended; it waited for programs that ended before (its children's ticks). Beside
# them: a build at nice 0 (200, with a compiler below it), the test command's tiers at nice 19 (300).
HOST = [
    proc(1, 0, "init", 5, 5),
    proc(100, 1, "python3", 10, 2, 400, 100),
    proc(101, 100, "bash", 1, 1, 50, 20),
    proc(102, 101, "python3", 300, 60),
    proc(103, 100, "wineserver", 200, 150),
    proc(104, 100, "Ravkit.exe", 80, 40),
    proc(105, 104, "Game.exe", 30, 10, 0, 0),
    proc(200, 1, "make", 1, 1, 900, 300),
    proc(201, 200, "cc1plus", 700, 50),
    proc(300, 1, "ctest", 2, 1, 0, 0, 19),
    proc(301, 300, "unit_tests", 600, 30, 0, 0, 19),
    proc(400, 1, "qemu-system-x86_64", 5000, 700),
    proc(401, 1, "qemu-system-x86", 11, 1, 0, 0, 5),
]


@pytest.mark.parametrize("how, processes, expected", [
    # The runners' tree: its own ticks and its ended children's, nothing of the build or the tiers.
    (("tree", 100), HOST, (10 + 400 + 1 + 50 + 300 + 200 + 80 + 30, 2 + 100 + 1 + 20 + 60 + 150 + 40 + 10, False)),
    # A subtree counts only what lies below it.
    (("tree", 104), HOST, (110, 50, False)),
    # The program 104 ended and was waited for by the subreaper: its ticks (and its child's, which it
    # had waited for) move to the subreaper's children's, and the sum stays.
    (("tree", 100), [p for p in HOST if p.pid not in (100, 104, 105)] + [proc(100, 1, "python3", 10, 2, 510, 150)],
     (10 + 510 + 1 + 50 + 300 + 200, 2 + 150 + 1 + 20 + 60 + 150, False)),
    # A root that is gone has nothing; a niced process in the tree is said.
    (("tree", 999), HOST, (0, 0, False)),
    (("tree", 300), HOST, (602, 31, True)),
    # The guest's emulator by its program's name, of which the kernel keeps 15 characters.
    (("program", "qemu-system-x86_64"), HOST, (5011, 701, True)),
    (("program", "cc1plus"), HOST, (700, 50, False)),
])
def test_the_scenarios_own_ticks_are_their_trees_or_their_emulators(how, processes, expected):
    kind, what = how
    assert (tree_ticks(processes, what) if kind == "tree" else program_ticks(processes, what)) == expected


def test_a_stat_line_is_read_by_its_fields_whatever_the_programs_name():
    line = "4242 (a (b) c) S 17 4242 4242 0 -1 4194560 500 0 0 0 123 45 6 7 20 5 1 0 100 0 0\n"
    assert parse_stat(line) == Process(4242, 17, "a (b) c", 123, 45, 6, 7, 5)
    with open(f"/proc/{os.getpid()}/stat", encoding="ascii", errors="replace") as stat:
        me = parse_stat(stat.read())
    assert (me.pid, me.parent) == (os.getpid(), os.getppid())


ORPHAN = """
import os, sys, time
if os.fork():
    os._exit(0)          # the orphan's starter ends at once, as a Wine program's does
while time.process_time() < 0.5:
    pass                 # half a second of processor time of its own
with open(sys.argv[1] + ".part", "w") as out:
    out.write(str(os.getpid()))
os.rename(sys.argv[1] + ".part", sys.argv[1])
"""


def test_a_program_left_behind_under_the_subreaper_counts_as_the_runners_when_it_ended(tmp_path):
    """The orphan runs and ends while the runners' script still runs; its processor time must be in
    the tree's sum. Without the subreaper it would be the system's first process's child, and the
    gate would have taken it for load of another program."""
    done, release, orphan = tmp_path / "done", tmp_path / "release", tmp_path / "orphan.py"
    orphan.write_text(ORPHAN, encoding="utf-8")
    script = f"{sys.executable} {orphan} {done}; while [ ! -e {release} ]; do sleep 0.05; done"
    runners = subprocess.Popen([sys.executable, str(SCRIPTS / "subreaper.py"), "sh", "-c", script])
    try:
        deadline = time.monotonic() + 60
        # Wait for the orphan's end, then for it to be waited for (its process is gone, not a zombie).
        while not done.exists() or Path(f"/proc/{done.read_text()}").exists():
            assert time.monotonic() < deadline, "the orphan did not end and was not waited for in 60 s"
            assert runners.poll() is None, "the subreaper ended before its command"
            time.sleep(0.05)
        user, system, _ = tree_ticks(processes(), runners.pid)
        assert user + system >= 0.5 * os.sysconf("SC_CLK_TCK")
    finally:
        release.touch()
        assert runners.wait(timeout=60) == 0


@pytest.mark.parametrize("command, code", [
    ("exit 0", 0),
    ("exit 3", 3),          # the scenarios failed: the test command must fail as well
    ("kill -TERM $$", 128 + 15),
])
def test_the_subreaper_returns_its_commands_code(command, code):
    assert subprocess.run([sys.executable, str(SCRIPTS / "subreaper.py"), "sh", "-c", command],
                          timeout=60).returncode == code

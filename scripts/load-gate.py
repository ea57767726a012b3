#!/usr/bin/env python3
"""The gate of the scenarios' second runner (scripts/e2e.sh, tests/e2e/harness/runners.py): opens
(makes the file "open" in FOLDER) while the host has a processor to spare for a second runner, and
closes it when that is no longer so.

The scenarios' own load is left out: in the guest, its emulator (--program: every process whose
program's name starts so), which wants about one of the host's processors per runner; where Wine
runs on the host, the runners' process tree (--tree: the process that takes over what its programs
leave behind, scripts/subreaper.py). What matters is the load of everything else that does not
yield to them: a build someone runs beside them, say. The test command's own tiers run at a
positive nice value and take only what the scenarios leave, so they are not counted (their system
time neither), and the second runner joins about 20 s after the first. The gate opens once that
load stayed under OPEN_BELOW processors for QUIET seconds, and closes as soon as it was over
CLOSE_ABOVE for BUSY seconds. Each change is written to FOLDER/log with its time.

    scripts/load-gate.py FOLDER --program qemu-system-x86_64
    scripts/load-gate.py FOLDER --tree PID
"""
from __future__ import annotations

import os
import sys
import time
from pathlib import Path

from load_gate_rule import Gate, other_load, processes, program_ticks, tree_ticks

TICK = os.sysconf("SC_CLK_TCK")
PERIOD = 2.0


def processor_line() -> str:
    """The first line of /proc/stat: the host's processor ticks since boot, by kind."""
    with open("/proc/stat", encoding="ascii") as stat:
        return stat.readline()


def main() -> int:
    if len(sys.argv) != 4 or sys.argv[2] not in ("--program", "--tree"):
        print(__doc__, file=sys.stderr)
        return 2
    folder, how, what = Path(sys.argv[1]), sys.argv[2], sys.argv[3]

    def own_ticks() -> tuple[int, int, bool]:
        found = processes()
        return program_ticks(found, what) if how == "--program" else tree_ticks(found, int(what))

    folder.mkdir(parents=True, exist_ok=True)
    gate_file, log = folder / "open", folder / "log"
    gate_file.unlink(missing_ok=True)
    gate = Gate(PERIOD)
    start = time.monotonic()
    last_line, (last_user, last_system, _), last_time = processor_line(), own_ticks(), time.monotonic()
    while True:
        time.sleep(PERIOD)
        line, (user, system, niced), now = processor_line(), own_ticks(), time.monotonic()
        other = other_load(last_line, line, user - last_user, system - last_system, now - last_time, TICK, niced)
        last_line, last_user, last_system, last_time = line, user, system, now
        change = gate.add(other)
        if change is None:
            continue
        if change:
            gate_file.touch()
        else:
            gate_file.unlink(missing_ok=True)
        with open(log, "a", encoding="utf-8") as out:
            out.write(f"{now - start:7.0f} s  {'open' if change else 'closed'} "
                      f"(the host's other load {gate.mean:.2f} processors)\n")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The gate of the scenarios' second runner (scripts/e2e.sh, tests/e2e/harness/runners.py): opens
(makes the file "open" in FOLDER) while the host has a processor to spare for the guest's second
runner, and closes it when that is no longer so.

The guest's emulator wants about one of the host's processors per runner. What matters is the load
of everything else that does not yield to it: a build someone runs beside it, say. The test
command's own tiers run at a positive nice value and take only what the emulator leaves, so they
are not counted (their system time neither), and the second runner joins about 20 s after the first. The gate opens once that
load stayed under OPEN_BELOW processors for QUIET seconds, and closes as soon as it was over
CLOSE_ABOVE for BUSY seconds. Each change is written to FOLDER/log with its time.

    scripts/load-gate.py FOLDER EMULATOR_PROGRAM
"""
from __future__ import annotations

import os
import sys
import time
from pathlib import Path

from load_gate_rule import Gate, other_load

TICK = os.sysconf("SC_CLK_TCK")
PERIOD = 2.0


def processor_line() -> str:
    """The first line of /proc/stat: the host's processor ticks since boot, by kind."""
    with open("/proc/stat", encoding="ascii") as stat:
        return stat.readline()


def emulator_ticks(program: str) -> tuple[int, int, bool]:
    """The user and the system ticks of every process whose program's name starts with `program`,
    and whether any of them runs at a positive nice value."""
    user, system, niced = 0, 0, False
    for entry in os.scandir("/proc"):
        if not entry.name.isdigit():
            continue
        try:
            with open(f"/proc/{entry.name}/stat", encoding="ascii", errors="replace") as stat:
                text = stat.read()
            name, rest = text[text.index("(") + 1:text.rindex(")")], text[text.rindex(")") + 1:].split()
            if name.startswith(program[:15]):  # the kernel keeps 15 characters of the name
                user += int(rest[11])  # utime
                system += int(rest[12])  # stime
                niced = niced or int(rest[16]) > 0
        except (OSError, IndexError, ValueError):
            pass  # ended between the list and the read
    return user, system, niced


def main() -> int:
    folder, program = Path(sys.argv[1]), sys.argv[2]
    folder.mkdir(parents=True, exist_ok=True)
    gate_file, log = folder / "open", folder / "log"
    gate_file.unlink(missing_ok=True)
    gate = Gate(PERIOD)
    start = time.monotonic()
    last_line, (last_user, last_system, _), last_time = processor_line(), emulator_ticks(program), time.monotonic()
    while True:
        time.sleep(PERIOD)
        line, (user, system, niced), now = processor_line(), emulator_ticks(program), time.monotonic()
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

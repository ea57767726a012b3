#!/usr/bin/env python3
"""The gate of the scenarios' second runner (scripts/e2e.sh, tests/e2e/harness/runners.py): opens
(makes the file "open" in FOLDER) while the host has a processor to spare for the guest's second
runner, and closes it when that is no longer so.

The guest's emulator wants about one of the host's processors per runner. What matters is the load
of everything else: the test command's own tiers at first, or a build someone runs beside it. The
gate opens once that load stayed under OPEN_BELOW processors for QUIET seconds, and closes as soon
as it was over CLOSE_ABOVE for BUSY seconds. Each change is written to FOLDER/log with its time.

    scripts/load-gate.py FOLDER EMULATOR_PROGRAM
"""
from __future__ import annotations

import os
import sys
import time
from pathlib import Path

from load_gate_rule import Gate

TICK = os.sysconf("SC_CLK_TCK")
PERIOD = 2.0


def busy_ticks() -> int:
    """The host's busy processor ticks since boot (all but idle and waiting for the disk)."""
    with open("/proc/stat", encoding="ascii") as stat:
        fields = [int(v) for v in stat.readline().split()[1:]]
    return sum(fields) - fields[3] - fields[4]


def emulator_ticks(program: str) -> int:
    """The processor ticks of every process whose program's name starts with `program`."""
    total = 0
    for entry in os.scandir("/proc"):
        if not entry.name.isdigit():
            continue
        try:
            with open(f"/proc/{entry.name}/stat", encoding="ascii", errors="replace") as stat:
                text = stat.read()
            name, rest = text[text.index("(") + 1:text.rindex(")")], text[text.rindex(")") + 1:].split()
            if name.startswith(program[:15]):  # the kernel keeps 15 characters of the name
                total += int(rest[11]) + int(rest[12])  # utime, stime
        except (OSError, IndexError, ValueError):
            pass  # ended between the list and the read
    return total


def main() -> int:
    folder, program = Path(sys.argv[1]), sys.argv[2]
    folder.mkdir(parents=True, exist_ok=True)
    gate_file, log = folder / "open", folder / "log"
    gate_file.unlink(missing_ok=True)
    gate = Gate(PERIOD)
    start = time.monotonic()
    last_busy, last_emulator, last_time = busy_ticks(), emulator_ticks(program), time.monotonic()
    while True:
        time.sleep(PERIOD)
        busy, emulator, now = busy_ticks(), emulator_ticks(program), time.monotonic()
        # The emulator's own ticks are not "else"; one that ended in between counts as nothing.
        other = max(0, (busy - last_busy) - max(0, emulator - last_emulator)) / TICK / (now - last_time)
        last_busy, last_emulator, last_time = busy, emulator, now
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

"""When the gate of the scenarios' second runner opens and closes (scripts/load-gate.py), from the
host's load other than the scenarios' own (the guest's emulator, or where Wine runs on the host,
the runners' process tree) and what yields to them, sampled once a period. Kept apart so that it
is tested natively over made-up load lists and process lists (tests/harness/test_load_gate.py)."""
from __future__ import annotations

import os
from collections import deque
from dataclasses import dataclass
from typing import Iterable, Optional

# Opens once everything else took under this many processors for QUIET seconds; closes once it
# took more than CLOSE_ABOVE for BUSY seconds. A build beside the scenarios takes a processor or
# more; one compile at a time beside both runners takes about 0.6-0.75 (three threads that want a
# processor, two processors). The tiers of the test command itself run at a positive nice value and
# yield, so they are not counted, their system time included (other_load).
OPEN_BELOW = 0.35
QUIET = 20.0
CLOSE_ABOVE = 0.55
BUSY = 8.0


@dataclass(frozen=True)
class Process:
    """One process as /proc/PID/stat shows it: processor ticks of its own, and of its children
    that ended and were waited for (with theirs in turn)."""
    pid: int
    parent: int
    name: str
    user: int
    system: int
    children_user: int
    children_system: int
    nice: int


def parse_stat(text: str) -> Process:
    """A /proc/PID/stat line. The name lies in parentheses and may hold spaces and parentheses."""
    pid, name = int(text[:text.index("(")]), text[text.index("(") + 1:text.rindex(")")]
    rest = text[text.rindex(")") + 1:].split()
    # rest[0] is field 3 (state): ppid is field 4, utime..cstime 14-17, nice 19.
    return Process(pid, int(rest[1]), name, int(rest[11]), int(rest[12]), int(rest[13]), int(rest[14]),
                   int(rest[16]))


def processes() -> list[Process]:
    """Every process of the host, as /proc shows it now."""
    found = []
    for entry in os.scandir("/proc"):
        if not entry.name.isdigit():
            continue
        try:
            with open(f"/proc/{entry.name}/stat", encoding="ascii", errors="replace") as stat:
                found.append(parse_stat(stat.read()))
        except (OSError, IndexError, ValueError):
            pass  # ended between the list and the read
    return found


def program_ticks(processes: Iterable[Process], program: str) -> tuple[int, int, bool]:
    """The user and the system ticks of every process whose program's name starts with `program`
    (the guest's emulator), and whether any of them runs at a positive nice value."""
    user, system, niced = 0, 0, False
    for p in processes:
        if p.name.startswith(program[:15]):  # the kernel keeps 15 characters of the name
            user, system, niced = user + p.user, system + p.system, niced or p.nice > 0
    return user, system, niced


def tree_ticks(processes: Iterable[Process], root: int) -> tuple[int, int, bool]:
    """The user and the system ticks of the process `root` and all below it, ended ones included,
    and whether any of them runs at a positive nice value.

    A process that ended and was waited for leaves its ticks to the one that waited: its parent,
    or `root` for a program left behind by its parent (Wine's server detaches itself, and the
    programs it starts outlive their starters), when `root` takes those over (scripts/subreaper.py).
    So the sum only grows while `root` lives, and a scenario's program that ended between two
    readings is not taken for load of someone else's."""
    processes = list(processes)
    children: dict[int, list[Process]] = {}
    for p in processes:
        children.setdefault(p.parent, []).append(p)
    user, system, niced = 0, 0, False
    todo = [p for p in processes if p.pid == root]
    while todo:
        p = todo.pop()
        user += p.user + p.children_user
        system += p.system + p.children_system
        niced = niced or p.nice > 0
        todo.extend(children.get(p.pid, []))
    return user, system, niced


def other_load(stat_before: str, stat_after: str, own_user: int, own_system: int, seconds: float,
               tick: int, own_niced: bool = False) -> float:
    """The load, in processors, of everything but the scenarios' own processes (the guest's
    emulator, or the runners' tree: program_ticks, tree_ticks) and the processes that yield to
    them, between two readings of the first line of /proc/stat, given the own processes' user and
    system ticks in between.

    The line's fields are user, nice, system, idle, iowait, irq, softirq, steal, guest and
    guest_nice (kernels may add more); guest time is counted in user and nice already. A process
    at a positive nice value (as the test command's own tiers are) takes a processor only where
    nothing at nice 0 wants it, so it takes nothing from own processes at nice 0; its user time is
    the nice field. The line does not tell whose the system time is: what is not the own
    processes' is shared out as the user time is, between the nice-0 processes and the niced ones
    (a build's system time is about a quarter of its user time, whatever its nice value). Own
    processes that run niced themselves yield as well: then nothing niced is left out, as nothing
    yields to them."""
    def fields(line: str) -> list[int]:
        values = [int(v) for v in line.split()[1:]] + [0] * 10
        return values[:10]

    before, after = fields(stat_before), fields(stat_after)
    user, nice, system, _idle, _iowait, irq, softirq, steal = [a - b for a, b in zip(after, before)][:8]
    # Own processes that ended in between count as nothing, and no load is below none.
    own_user, own_system = max(0, own_user), max(0, own_system)
    if own_niced:
        busy = user + nice + system + irq + softirq + steal - own_user - own_system
    else:
        others_user = max(0, user - own_user)
        others_system = max(0, system - own_system)
        share = others_user / (others_user + nice) if others_user + nice > 0 else 0.0
        busy = others_user + others_system * share + irq + softirq + steal
    return max(0, busy) / tick / seconds


class Gate:
    def __init__(self, period: float) -> None:
        self.quiet_samples = max(1, round(QUIET / period))
        self.busy_samples = max(1, round(BUSY / period))
        self.samples: deque[float] = deque(maxlen=max(self.quiet_samples, self.busy_samples))
        self.open = False
        self.mean = 0.0  # of the samples the last change looked at

    def add(self, other_load: float) -> Optional[bool]:
        """Takes one period's load of everything but the emulator, in processors; returns True
        when the gate opens now, False when it closes now, None when it stays as it was."""
        self.samples.append(other_load)
        needed, opens = (self.busy_samples, False) if self.open else (self.quiet_samples, True)
        window = list(self.samples)[-needed:]
        if len(window) < needed:
            return None
        mean = sum(window) / len(window)
        if (mean < OPEN_BELOW) if opens else (mean > CLOSE_ABOVE):
            # What comes next is judged on samples taken after this change only: a gate that just
            # closed does not open again on the quiet samples from before the load came.
            self.open, self.mean = opens, mean
            self.samples.clear()
            return opens
        return None

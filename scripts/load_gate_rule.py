"""When the gate of the scenarios' second runner opens and closes (scripts/load-gate.py), from the
host's load other than the guest's emulator and what yields to it, sampled once a period. Kept
apart so that it is tested natively over made-up load lists (tests/harness/test_load_gate.py)."""
from __future__ import annotations

from collections import deque
from typing import Optional

# Opens once everything else took under this many processors for QUIET seconds; closes once it
# took more than CLOSE_ABOVE for BUSY seconds. A build beside the scenarios takes a processor or
# more; one compile at a time beside both runners takes about 0.6-0.75 (three threads that want a
# processor, two processors). The tiers of the test command itself run at a positive nice value and
# yield, so they are not counted, their system time included (other_load).
OPEN_BELOW = 0.35
QUIET = 20.0
CLOSE_ABOVE = 0.55
BUSY = 8.0


def other_load(stat_before: str, stat_after: str, emulator_user: int, emulator_system: int, seconds: float,
               tick: int, emulator_niced: bool = False) -> float:
    """The load, in processors, of everything but the emulator and the processes that yield to it,
    between two readings of the first line of /proc/stat, given the emulator's user and system
    ticks in between.

    The line's fields are user, nice, system, idle, iowait, irq, softirq, steal, guest and
    guest_nice (kernels may add more); guest time is counted in user and nice already. A process
    at a positive nice value (as the test command's own tiers are) takes a processor only where
    nothing at nice 0 wants it, so it takes nothing from an emulator at nice 0; its user time is
    the nice field. The line does not tell whose the system time is: what is not the emulator's is
    shared out as the user time is, between the nice-0 processes and the niced ones (a build's
    system time is about a quarter of its user time, whatever its nice value). An emulator that
    runs niced itself yields as well: then nothing niced is left out, as nothing yields to it."""
    def fields(line: str) -> list[int]:
        values = [int(v) for v in line.split()[1:]] + [0] * 10
        return values[:10]

    before, after = fields(stat_before), fields(stat_after)
    user, nice, system, _idle, _iowait, irq, softirq, steal = [a - b for a, b in zip(after, before)][:8]
    # An emulator that ended in between counts as nothing, and no load is below none.
    emulator_user, emulator_system = max(0, emulator_user), max(0, emulator_system)
    if emulator_niced:
        busy = user + nice + system + irq + softirq + steal - emulator_user - emulator_system
    else:
        others_user = max(0, user - emulator_user)
        others_system = max(0, system - emulator_system)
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

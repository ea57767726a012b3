"""When the gate of the scenarios' second runner opens and closes (scripts/load-gate.py), from the
host's load other than the guest's emulator, sampled once a period. Kept apart so that it is tested
natively over made-up load lists (tests/harness/test_load_gate.py)."""
from __future__ import annotations

from collections import deque
from typing import Optional

# Opens once everything else took under this many processors for QUIET seconds; closes once it
# took more than CLOSE_ABOVE for BUSY seconds. A build beside the scenarios takes a processor or
# more; the tiers of the test command itself do, too, until they end.
OPEN_BELOW = 0.35
QUIET = 20.0
CLOSE_ABOVE = 0.7
BUSY = 6.0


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

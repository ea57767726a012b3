"""Checks of a timer's ticks, from times taken where the programs run.

A timer's tick comes at its due time or later, never before, and a late tick does not move the
ones after it: the next one keeps the old beat and so may come less than a period after the late
one (a tick 0.6 s late on a 1 s timer is followed by one 0.4 s later). Spacing checked tick by tick
would take that for a fault, so the ticks are laid on a beat instead."""
from __future__ import annotations

from statistics import median


def off_beat(times: list[float], period: float, late: float) -> str | None:
    """None when `times` (in order) are the ticks of a timer of `period`, each on its beat or at
    most `late` after it; otherwise what is wrong, for the assertion's message.

    The beat is placed at the tick that came earliest against it; every tick then lies within
    `late` after its beat (a timer held back for longer, or one with a longer period, spreads the
    ticks beyond it). From four ticks on, the median spacing must also be at least three quarters
    of a period: a shorter period is not hidden by one late tick (with fewer ticks, one late tick
    and the next on its beat are all there is to see)."""
    if len(times) < 2:
        return f"too few ticks to see a period: {times}"
    offsets = [t - i * period for i, t in enumerate(times)]
    beat = min(offsets)
    lateness = [round(o - beat, 3) for o in offsets]
    spacing = [round(b - a, 3) for a, b in zip(times, times[1:])]
    if max(lateness) > late:
        return f"a tick came {max(lateness)} after its beat (allowed {late}); spacing {spacing}"
    if len(spacing) >= 3 and median(spacing) < 0.75 * period:
        return f"the ticks came faster than a period of {period}: spacing {spacing}"
    return None

"""Checks of a timer's ticks, from times taken where the programs run.

A timer's tick comes at its due time or later, never before, and a late tick does not move the
ones after it: the next one keeps the old beat and so may come less than a period after the late
one (a tick 0.6 s late on a 1 s timer is followed by one 0.4 s later). Spacing checked tick by tick
would take that for a fault, so the ticks are laid on a beat instead."""
from __future__ import annotations

from statistics import median


def off_beat(times: list[float], period: float, late: float, tolerance: float = 0.15,
             counted: bool = True) -> str | None:
    """None when `times` (in order) are the ticks of a timer of `period`, each on its beat or at
    most `late` after it; otherwise what is wrong, for the assertion's message.

    The beat is placed at the tick that came earliest against it; every tick then lies within
    `late` after its beat (a timer held back for longer spreads the ticks beyond it). `late` may be
    stretched for a slow machine, so it cannot tell a wrong period on its own: from four ticks on,
    the median spacing must also lie within `tolerance` of the period, unstretched. A late tick
    makes one spacing longer and the next one shorter, so the median of a right timer stays on its
    period however late single ticks come, while a timer of another period moves all of them (with
    fewer ticks, one late tick and the next on its beat are all there is to see). And the ticks are
    counted against the time from the first to the last: one tick a period, so a tick too many (two
    in one period) or one missing fails even where the stretched lateness would take it for a late
    one. A first or last tick held back by half a period or more is therefore not told from a
    wrong count, and fails too. counted=False leaves the count out, for ticks whose number is
    proven otherwise (the About box's counts, each shown once and in order)."""
    if len(times) < 2:
        return f"too few ticks to see a period: {times}"
    offsets = [t - i * period for i, t in enumerate(times)]
    beat = min(offsets)
    lateness = [round(o - beat, 3) for o in offsets]
    spacing = [round(b - a, 3) for a, b in zip(times, times[1:])]
    if max(lateness) > late:
        return f"a tick came {max(lateness)} after its beat (allowed {late}); spacing {spacing}"
    # One tick a period: a tick too many (two writes in one period) or one missing moves every
    # later tick a whole period off its beat, which a lateness stretched beyond the period would
    # let pass; counted against the time from the first tick to the last, it cannot.
    periods = round((times[-1] - times[0]) / period)
    if counted and periods != len(times) - 1:
        return f"{len(times)} ticks over {round(times[-1] - times[0], 3)}, {periods} periods: " \
               f"one tick a period expected; spacing {spacing}"
    if len(spacing) >= 3:
        typical = median(spacing)
        if typical < (1 - tolerance) * period:
            return f"the ticks came faster than a period of {period}: median {typical}, spacing {spacing}"
        if typical > (1 + tolerance) * period:
            return f"the ticks came slower than a period of {period}: median {typical}, spacing {spacing}"
    return None


# The start of the message of every failed period check: the timing proof (tests/e2e/timing_proof.py)
# counts a scenario as failing a build with the wrong periods only when it failed on this.
PERIOD_CHECK = "period check failed: "


class PeriodCheckFailed(AssertionError):
    """A timer's ticks were not those of its period."""


def check_period(fault: str | None) -> None:
    """Fails the scenario on its period check when `fault` (what off_beat, or a scenario's own
    bound on a timer's first tick, found wrong) is not None."""
    if fault is not None:
        raise PeriodCheckFailed(PERIOD_CHECK + fault)


def assert_on_beat(times: list[float], period: float, late: float, tolerance: float = 0.15,
                   counted: bool = True) -> None:
    """off_beat as the scenario's period check."""
    check_period(off_beat(times, period, late, tolerance, counted))

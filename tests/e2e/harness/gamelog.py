"""The stand-in game's write log (--write-log FILE): every write that lands on money or power, with
its time in milliseconds on the game's own clock (from its start), one per line."""
from __future__ import annotations

from pathlib import Path


def read_write_log(path: Path) -> dict[str, list[tuple[float, int]]]:
    """{"money": [(ms, value), ...], "power": [...]}; empty lists while nothing was written."""
    writes: dict[str, list[tuple[float, int]]] = {"money": [], "power": []}
    if path.exists():
        for line in path.read_text(encoding="ascii", errors="replace").splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[1] in writes:
                writes[parts[1]].append((float(parts[0]), int(parts[2])))
    return writes


def read_game_events(path: Path) -> dict[str, list]:
    """The rest of the log: {"states": [(ms, "menu"|"enter"|"match"), ...], "left": [(ms, field, value), ...]}
    where "left" lists writes into the records of ended matches (field "money" or "power")."""
    events: dict[str, list] = {"states": [], "left": []}
    if path.exists():
        for line in path.read_text(encoding="ascii", errors="replace").splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[1] == "state":
                events["states"].append((float(parts[0]), parts[2]))
            elif len(parts) == 3 and parts[1] in ("left-money", "left-power"):
                events["left"].append((float(parts[0]), parts[1].removeprefix("left-"), int(parts[2])))
    return events


def first_write_after(samples: list[tuple[float, int]], written: int, started: float, before: int,
                      period: float = 2.0, margin: float = 0.1) -> bool:
    """Whether the value `written` showed up in the game no earlier than one lock period after
    `started` (a time taken before the click or key that started the lock), and every reading taken
    before that still showed the game's own value `before`. On a slow machine the click or key
    itself can take longer than the period, so no reading may come early: the time of the first
    written value then shows the period alone."""
    first = next((at for at, value in samples if value == written), None)
    if first is None or first < started + period - margin:
        return False
    return all(value == before for at, value in samples if at < started + period - margin)

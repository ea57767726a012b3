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

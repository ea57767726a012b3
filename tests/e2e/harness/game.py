"""The game's memory as the scenarios read and write it through the probe: the pointer to the
match's record with its money and power fields, and the bytes of the two code patches."""
from __future__ import annotations

import struct
from typing import NamedTuple

from .messages import TIMER_IDS
from .wine import deadline, poll

POINTER = 0xA1E0C4          # the game's pointer to the record of the running match (0 in its menu)
MONEY, POWER = 0x24C, 0x52D0  # the record's money and power fields


class Patch(NamedTuple):
    """A code patch as the window offers it and as it lands in the game's code."""
    caption: str
    box_id: int
    key: str        # Ctrl+Shift+key turns the box over
    address: int    # first byte of the range a pass writes
    on: bytes       # the range after an on pass
    off: bytes      # the table's off values: what an off pass gives back to a game that held the patch already
    own: bytes      # the stand-in's own code, which an off pass gives back after this Ravkit's on pass


POWER_LOAD = Patch("电力负载为0", 102, "F1", 0x4E3A3E,
                   bytes.fromhex("C7 86 D4 52 00 00 00 00 00 00 90 90 90 90 90 90 75 11"),
                   bytes.fromhex("C7 86 D4 52 00 00 66 8B 01 66 90 90 90 90 90 90 75 11"),
                   bytes.fromhex("89 86 D4 52 00 00 66 8B 01 66 3B 05 C0 B4 A2 00 75 11"))
FAST_BUILD = Patch("快速建造", 103, "F2", 0x4B8E87,
                   bytes.fromhex("C7 46 24 36 00 00 00 90 8B 54 24"),
                   bytes.fromhex("89 56 24 A1 4C 89 A2 00 8B 54 24"),
                   bytes.fromhex("89 56 24 A1 4C 89 A2 00 8B 54 24"))
PATCHES = (POWER_LOAD, FAST_BUILD)


def patch_bytes(probe, game, patch: Patch, margin: int = 0) -> bytes:
    """The patch's range in the game's memory, with `margin` bytes more on each side."""
    return probe.read_mem(game.winpid(), patch.address - margin, len(patch.on) + 2 * margin)


def read_i32(probe, game, address: int) -> int:
    return struct.unpack("<i", probe.read_mem(game.winpid(), address, 4))[0]


def set_i32(probe, game, address: int, value: int) -> None:
    probe.write_mem(game.winpid(), address, struct.pack("<i", value))


def record(probe, game) -> int:
    """The address of the running match's record (0 in the menu)."""
    return read_i32(probe, game, POINTER) & 0xFFFFFFFF


def stays(read, value, recorder, ticks: int = 2, timer: str = "watch") -> bool:
    """True when `read()` gives `value` all through the next `ticks` ticks of Ravkit's `timer` (a
    MessageRecorder of its window): "nothing happens" counted in the program's own ticks, which a
    slow machine stretches with everything else, not in seconds. The watch runs at the locks'
    period, so two of its ticks hold at least one tick of any running lock."""
    ident = TIMER_IDS[timer]
    before = recorder.count("timer", ident)
    changed = []

    def done() -> bool:
        if read() != value:
            changed.append(True)
            return True
        return len(recorder.handled("timer", ident)) >= before + ticks
    assert poll(done, deadline(2 * ticks + 10), 0.25), f"Ravkit's {timer} timer did not tick {ticks} times"
    return not changed and read() == value


def becomes(read, value, seconds: float = 5) -> bool:
    return bool(poll(lambda: read() == value, seconds, 0.1))


def text_colour(probe, label: dict) -> "str | None":
    """'blue' or 'red' when the label's text is drawn in that colour, read from the screen."""
    x, y, w, h = label["screen"]
    rgb = probe.one("pixels", x, y, w, h)["rgb"]
    blue = red = 0
    for at in range(0, len(rgb), 6):
        r, g, b = (int(rgb[at + i:at + i + 2], 16) for i in (0, 2, 4))
        if b > 150 and r < 90 and g < 90:
            blue += 1
        elif r > 150 and g < 90 and b < 90:
            red += 1
    if blue > 10 and red == 0:
        return "blue"
    if red > 10 and blue == 0:
        return "red"
    return None

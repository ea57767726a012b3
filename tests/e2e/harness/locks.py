"""The money and power locks as a user switches them on: the box, then its input dialog."""
from __future__ import annotations

import time

from . import checkboxes

MONEY_BOX = ("金钱", 104, "金钱", "请输入金钱数")   # caption, id, dialog title, prompt
POWER_BOX = ("电量", 105, "电力", "请输入电量")
OK, CANCEL = "确认输入(&O)", "取消(&C)"


def box_state(probe, window, box) -> int:
    return checkboxes.box_state(probe, window, box[1])


def click_box(probe, window, box) -> int:
    """A full click of the check box (BM_CLICK); returns its state afterwards."""
    return checkboxes.click_box(probe, window, box[0], box[1])


def open_dialog(probe, window, box) -> dict:
    """Checks the box and returns the input dialog it opened, with `edit` (its edit field's line)."""
    assert click_box(probe, window, box) == 1
    dialog = probe.dialog(box[2], pid=window["pid"], timeout_ms=5000)
    dialog["edit"] = next(c for c in probe.controls(dialog["hwnd"]) if c["class"] == "Edit")
    return dialog


def close_dialog(probe, window, box, button: str) -> float:
    """Presses the button; returns the time the dialog was seen closed."""
    assert probe.answer(box[2], button, pid=window["pid"])["closed"]
    return time.monotonic()


def lock(probe, window, box, text: str | None) -> float:
    """Checks the box and confirms `text` (typed over the preset by WM_SETTEXT), or cancels on None."""
    dialog = open_dialog(probe, window, box)
    if text is None:
        return close_dialog(probe, window, box, CANCEL)
    if text != "10000":
        probe("set-text", dialog["edit"]["hwnd"], text)
    return close_dialog(probe, window, box, OK)

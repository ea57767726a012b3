"""Ravkit's check boxes as a user works them: read a box's state, click it once."""
from __future__ import annotations

from .wine import poll


def box_state(probe, window: dict, box_id: int) -> int:
    """The checked state (0/1) of the main window's check box with that control id."""
    return next(c for c in probe.controls(window["hwnd"]) if c["id"] == box_id)["checked"]


def click_box(probe, window: dict, caption: str, box_id: int) -> int:
    """A full click of the check box (BM_CLICK); returns its state afterwards."""
    before = box_state(probe, window, box_id)
    probe("answer", "--title", "Ravkit", "--class", "RavkitMainWindow", "--pid", window["pid"],
          "--button", caption, "--timeout", 300)
    assert poll(lambda: box_state(probe, window, box_id) != before, 5, 0.1), f"{caption} did not toggle"
    return box_state(probe, window, box_id)

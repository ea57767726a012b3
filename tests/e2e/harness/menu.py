"""Ravkit's pop-up menu as a user works it (a right click on the window), and the window's title,
which the update check changes for a while."""
from __future__ import annotations

from .wine import poll


def open_about(probe, window: dict) -> None:
    """Right-clicks the window and chooses "关于": the About box opens."""
    x, y = window["client"][0] + 20, window["client"][1] + 100
    probe.open_popup(x, y, window["hwnd"])
    probe("menu-choose", "关于")


def start_check(probe, window: dict) -> None:
    """Right-clicks the window and chooses "升级" › "检测升级": an update check starts."""
    x, y = window["client"][0] + 20, window["client"][1] + 100
    probe.open_popup(x, y, window["hwnd"])
    probe("menu-choose", "升级", "检测升级")


def title_of(probe, hwnd: int) -> str:
    return probe.one("window", hwnd)["title"]


def wait_title(probe, hwnd: int, title: str, timeout: float = 6.0) -> bool:
    return bool(poll(lambda: title_of(probe, hwnd) == title, timeout, 0.05))

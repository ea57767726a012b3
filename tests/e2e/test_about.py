"""The version line and the About box ("关于"): its countdown, its self-closing, the count carried
over between boxes, and that a window of another program with the same title is left alone."""
from __future__ import annotations

import math
import time
from pathlib import Path

from harness import poll

ABOUT_TITLE = "关于作者"
MAKER = "作者：虚构工作室（示例）"
CONTACT = " 联系电话：000-0000-0000（虚构）"
FIRST_FORM = f"{MAKER}\r\n\r\n{CONTACT}"


def countdown_form(count: int) -> str:
    return f"{MAKER}   ({count})\r\n\r\n{CONTACT}"


def open_about(probe, window: dict) -> None:
    x, y = window["client"][0] + 20, window["client"][1] + 100
    probe.open_popup(x, y, window["hwnd"])
    probe("menu-choose", "关于")


def watch_box(probe, pid: int, timeout: float = 12.0, stop_at: str | None = None) -> tuple[int, list[tuple[float, str]]]:
    """Follows the About box of `pid` until it is gone (or shows `stop_at`); returns its handle and
    every text it showed, each with the time it appeared (NaN for the first, which was already
    showing before the watch began). The texts are timed inside Wine by the probe's watch, so a slow machine cannot
    make a count go unseen."""
    first = probe.dialog(ABOUT_TITLE, pid=pid, timeout_ms=5000)
    hwnd = first["hwnd"]
    args = ["watch", hwnd, "--control", 0xFFFF, "--duration", int(timeout * 1000)]
    if stop_at is not None:
        args += ["--until", stop_at]
    lines = probe(*args, timeout=timeout + 15)
    start = time.monotonic() - lines[-1]["t"] / 1000.0  # the watch's t = 0 on this clock, roughly
    seen: list[tuple[float, str]] = [(math.nan, first["text"])]
    for line in lines:
        if line.get("gone") or not line.get("visible", False) or line.get("text", "") == "":
            break  # gone, or caught while being destroyed (its text control already gone)
        if line["text"] != seen[-1][1]:
            seen.append((start + line["t"] / 1000.0, line["text"]))
    return hwnd, seen


def box_gone(probe, hwnd: int, timeout_ms: int = 3000) -> bool:
    return bool(probe.one("wait-gone", hwnd, "--timeout", timeout_ms, check=False).get("gone"))


def test_version_line_reads_the_program_version(start_ravkit, main_window, probe):
    window = main_window(start_ravkit())
    labels = [c["text"] for c in probe.controls(window["hwnd"]) if c["class"] == "Static"]
    assert "版本号：3.2" in labels


def test_about_counts_down_from_five_and_closes_itself_then_starts_again(start_ravkit, main_window, probe):
    process = start_ravkit()
    window = main_window(process)
    pid = process.winpid()
    for _ in range(2):  # a box that closed itself puts the count back to 6
        open_about(probe, window)
        box = probe.dialog(ABOUT_TITLE, pid=pid)
        opened = time.monotonic()
        assert box["buttons"] == ["确定"] and not box["icon"]
        assert box["owner"] == 0
        assert box["main_enabled"] is False, "task-modal: the main window is disabled"
        hwnd, seen = watch_box(probe, pid)
        texts = [t for _, t in seen]
        # On a slow (emulated) machine the watch may start after the first tick; the first form
        # must then have been there when the box was found.
        if texts and texts[0] == countdown_form(5):
            texts = [box["text"]] + texts
        # The count 0 is written just before the box closes; the watch may or may not catch it.
        expected = [FIRST_FORM] + [countdown_form(n) for n in (5, 4, 3, 2, 1)]
        assert texts in (expected, expected + [countdown_form(0)])
        assert box_gone(probe, hwnd)
        steps = [b - a for (a, _), (b, _) in zip(seen, seen[1:]) if not math.isnan(a)]
        assert len(steps) >= 4 and all(0.5 < s < 1.6 for s in steps), steps
        closed_after = time.monotonic() - opened
        assert 4.5 < closed_after < 8.0, closed_after
        assert probe.one("window", window["hwnd"])["enabled"]


def test_a_box_closed_by_the_user_keeps_the_count_for_the_next_one(start_ravkit, main_window, probe):
    process = start_ravkit()
    window = main_window(process)
    pid = process.winpid()
    open_about(probe, window)
    hwnd, seen = watch_box(probe, pid, stop_at=countdown_form(3))
    assert seen[-1][1] == countdown_form(3)
    probe.answer(ABOUT_TITLE, "确定", pid=pid)
    assert box_gone(probe, hwnd)
    time.sleep(1.3)  # the next tick finds no box and stops the timer

    open_about(probe, window)
    start = time.monotonic()
    hwnd, seen = watch_box(probe, pid)
    texts = [t for _, t in seen]
    expected = [FIRST_FORM, countdown_form(2), countdown_form(1)]
    assert texts in (expected, expected + [countdown_form(0)])
    assert box_gone(probe, hwnd)
    assert 1.5 < time.monotonic() - start < 5.0

    # That box closed itself: the next one counts from 5 again.
    open_about(probe, window)
    _, seen = watch_box(probe, pid, stop_at=countdown_form(5))
    assert seen[-1][1] == countdown_form(5)
    probe.answer(ABOUT_TITLE, "确定", pid=pid)


def _wscript(wine) -> Path:
    system32 = Path(wine.prefix) / "drive_c" / "windows" / "system32"
    exe = system32 / "wscript.exe"
    if not exe.is_file():
        raise FileNotFoundError(f"{exe} is missing from the Wine prefix")
    return exe


def _foreign_message_box(wine, tmp_path: Path, text: str):
    """A message box titled "关于作者" shown by another program (Wine's script host)."""
    script = tmp_path / "foreign.vbs"
    # The script host reads an ANSI script in the system code page (936).
    script.write_bytes(f'MsgBox "{text}", 0, "{ABOUT_TITLE}"\r\n'.encode("gbk"))
    return wine.start(_wscript(wine), [wine.winpath(script)])


def countdown_numbers(texts: list[str]) -> list[int]:
    """The counts the texts showed, in the order they were seen."""
    return [n for t in texts for n in range(7) if t == countdown_form(n)]


def test_a_window_of_another_program_with_the_same_title_is_never_touched(
        start_ravkit, main_window, probe, wine, tmp_path):
    process = start_ravkit()
    window = main_window(process)
    pid = process.winpid()
    open_about(probe, window)
    ours = probe.dialog(ABOUT_TITLE, pid=pid)
    opened = time.monotonic()

    # Opened after ours, the other program's box lies above it: a search by title finds it first.
    foreign_process = _foreign_message_box(wine, tmp_path, "别人的窗口")
    foreign_pid = foreign_process.winpid()
    foreign = probe.dialog(ABOUT_TITLE, pid=foreign_pid)
    assert foreign["text"] == "别人的窗口"
    assert probe.one("find-window", "--title", ABOUT_TITLE)["pid"] == foreign_pid

    # Ours counts on and closes itself; the other one keeps its text and stays open.
    texts: list[str] = []
    while time.monotonic() - opened < 10:
        other = probe.one("dialog", "--title", ABOUT_TITLE, "--pid", foreign_pid, "--timeout", 1000)
        assert (other["hwnd"], other["text"]) == (foreign["hwnd"], "别人的窗口")
        mine = probe.maybe("dialog", "--title", ABOUT_TITLE, "--pid", pid, "--timeout", 100)
        if mine is None:
            break
        if not texts or texts[-1] != mine["text"]:
            texts.append(mine["text"])
    assert box_gone(probe, ours["hwnd"], 100), "our box closed itself"
    assert time.monotonic() - opened < 9
    numbers = countdown_numbers(texts)
    assert numbers and numbers == list(range(numbers[0], 0, -1)), texts  # no count skipped, down to 1

    time.sleep(1.5)  # later ticks, if any, must not touch the other box either
    other = probe.one("dialog", "--title", ABOUT_TITLE, "--pid", foreign_pid)
    assert (other["hwnd"], other["text"]) == (foreign["hwnd"], "别人的窗口")
    probe("close", foreign["hwnd"])
    foreign_process.wait(10)


def test_two_programs_count_their_own_boxes(start_ravkit, copy_ravkit, main_window, probe, tmp_path):
    first = start_ravkit(copy_ravkit(tmp_path / "one"))
    first_window = main_window(first)
    second = start_ravkit(copy_ravkit(tmp_path / "two", "Ravkit2.exe"), "Ravkit2.exe")
    second_window = main_window(second)
    pid1, pid2 = first.winpid(), second.winpid()

    open_about(probe, first_window)
    probe.dialog(ABOUT_TITLE, pid=pid1)
    time.sleep(1.5)
    open_about(probe, second_window)  # above the first box now
    box2 = probe.dialog(ABOUT_TITLE, pid=pid2)
    _, seen2 = watch_box(probe, pid2)
    expected = [FIRST_FORM] + [countdown_form(n) for n in (5, 4, 3, 2, 1)]
    assert [t for _, t in seen2] in (expected, expected + [countdown_form(0)])
    assert box_gone(probe, box2["hwnd"])
    assert probe.maybe("dialog", "--title", ABOUT_TITLE, "--pid", pid1, "--timeout", 100) is None

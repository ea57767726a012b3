"""The version line and the About box ("关于"): its countdown, its self-closing, the count carried
over between boxes, and that a window of another program with the same title is left alone."""
from __future__ import annotations

import math
import time
from pathlib import Path

from harness import SLOW, poll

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


def texts_of(box: dict, seen: list[tuple[float, str]]) -> list[str]:
    """The texts a box showed, in order. On a slow machine the watch may begin after the first
    tick: the first form was then what the probe found when the box came, and is put in front."""
    texts = [t for _, t in seen]
    if texts and texts[0] != FIRST_FORM and box["text"] == FIRST_FORM:
        texts = [FIRST_FORM] + texts
    return texts


def showed(texts: list[str], counts) -> bool:
    """Whether the box showed the first form, then each count of `counts` in order, and at most the
    0 after them (written just before the box closes; the watch may catch it). A slow machine may
    find the box only after its first tick: then a sequence that begins with the first count is
    accepted without the first form, which the box showed before anyone could look."""
    expected = [countdown_form(n) for n in counts]
    return any(texts == head + expected + tail for head in ([FIRST_FORM], []) for tail in ([], [countdown_form(0)]))


def countdown_numbers(texts: list[str]) -> list[int]:
    """The counts the texts showed, in the order they were seen."""
    return [n for t in texts for n in range(7) if t == countdown_form(n)]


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
        texts = texts_of(box, seen)
        assert showed(texts, (5, 4, 3, 2, 1)), texts
        assert box_gone(probe, hwnd)
        steps = [b - a for (a, _), (b, _) in zip(seen, seen[1:]) if not math.isnan(a)]
        # Every change the watch timed came about 1 s after the one before (a slow machine may have
        # shown the first ones before the watch began).
        assert len(steps) >= 2 and all(0.5 < s < 1.6 for s in steps), steps
        # Measured from this side, the probe's own time to find the box and see it gone comes on
        # top: on a slow machine only the lower bound is tight.
        closed_after = time.monotonic() - opened
        assert 4.5 < closed_after < 8.0 * SLOW, closed_after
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
    # The press comes a little after "(3)" was seen: on a slow machine one more tick may have
    # come first, so the count kept is 3 or, at most, 2.
    time.sleep(1.3)  # the next tick finds no box and stops the timer

    open_about(probe, window)
    box = probe.dialog(ABOUT_TITLE, pid=pid)
    hwnd, seen = watch_box(probe, pid)
    texts = texts_of(box, seen)
    numbers = countdown_numbers(texts)
    # The count goes on from where the closed box left it, not from 5, and without a gap, down to 1.
    assert numbers and numbers[0] in (2, 1), texts
    assert showed(texts, range(numbers[0], 0, -1)), texts
    assert box_gone(probe, hwnd)
    steps = [b - a for (a, _), (b, _) in zip(seen, seen[1:]) if not math.isnan(a)]
    assert all(0.5 < s < 1.6 for s in steps), steps

    # That box closed itself: the next one counts from 5 again.
    open_about(probe, window)
    box = probe.dialog(ABOUT_TITLE, pid=pid)
    hwnd, seen = watch_box(probe, pid)
    assert showed(texts_of(box, seen), (5, 4, 3, 2, 1)), seen
    assert box_gone(probe, hwnd)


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


def test_a_window_of_another_program_with_the_same_title_is_never_touched(
        start_ravkit, main_window, probe, wine, tmp_path):
    process = start_ravkit()
    window = main_window(process)
    pid = process.winpid()
    open_about(probe, window)
    ours = probe.dialog(ABOUT_TITLE, pid=pid)

    # Opened after ours, the other program's box lies above it: a search by title finds it first.
    foreign_process = _foreign_message_box(wine, tmp_path, "别人的窗口")
    foreign_pid = foreign_process.winpid()
    foreign = probe.dialog(ABOUT_TITLE, pid=foreign_pid)
    assert foreign["text"] == "别人的窗口"
    assert probe.one("find-window", "--title", ABOUT_TITLE)["pid"] == foreign_pid

    # Ours counts on and closes itself; the other one keeps its text and stays open. Our box is
    # followed inside Wine by the probe's watch, so no count can go unseen on a slow machine.
    hwnd, seen = watch_box(probe, pid)
    assert hwnd == ours["hwnd"]
    assert box_gone(probe, ours["hwnd"]), "our box closed itself"
    # No count skipped, down to 1. The other program's start may take a few seconds on a slow
    # machine: the watch then begins at a later count, and the counts before it go unseen.
    numbers = countdown_numbers([t for _, t in seen])
    assert numbers and numbers[0] <= 5, seen
    assert showed(texts_of(ours, seen), range(5, 0, -1)) or \
        [t for _, t in seen] in ([countdown_form(n) for n in range(numbers[0], 0, -1)],
                                 [countdown_form(n) for n in range(numbers[0], -1, -1)]), seen
    other = probe.one("dialog", "--title", ABOUT_TITLE, "--pid", foreign_pid)
    assert (other["hwnd"], other["text"]) == (foreign["hwnd"], "别人的窗口")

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
    assert showed(texts_of(box2, seen2), (5, 4, 3, 2, 1)), seen2
    assert box_gone(probe, box2["hwnd"])
    # The first box, older by the 1.5 s and whatever a slow machine adds, has closed itself by now
    # or does so at once.
    assert poll(lambda: probe.maybe("dialog", "--title", ABOUT_TITLE, "--pid", pid1, "--timeout", 100) is None, 5)

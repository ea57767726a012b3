"""The version line and the About box ("关于"): its countdown, its self-closing, the count carried
over between boxes, and that a window of another program with the same title is left alone.

Each box is followed by a probe of its own, started before the box opens: it waits for the box
inside Wine and records every text the box shows with its time there, so a slow machine can
neither hide a count nor make one look late."""
from __future__ import annotations

from pathlib import Path

import pytest

from harness import SLOW, deadline, poll
from harness.follow import WindowFollower
from harness.menu import open_about
from harness.messages import TIMER_IDS
from harness.timing import check_period, off_beat

ABOUT_TITLE = "关于作者"
MAKER = "作者：虚构工作室（示例）"
CONTACT = " 联系电话：000-0000-0000（虚构）"
FIRST_FORM = f"{MAKER}\r\n\r\n{CONTACT}"
# The countdown's timer ticks every second; a busy machine may hand a tick over this much later
# (the follower's own reading adds a little).
TICK_S, TICK_LATE_S = 1.0, 0.6 * SLOW
# The first count comes one period after the box appeared (its timer starts just before the box
# is made), or at once when the box took longer than that to appear; a busy machine may hand the
# tick over late, by as much as any count (TICK_LATE_S), but never by two periods: a first count
# at 3 s fails on every machine.
FIRST_COUNT_LATE_S = min(TICK_LATE_S, 1.9)


def countdown_form(count: int) -> str:
    return f"{MAKER}   ({count})\r\n\r\n{CONTACT}"


class Follower(WindowFollower):
    """Follows the next About box of process `pid` from the moment it appears until it is gone
    (or shows `until`)."""

    def __init__(self, wine, build, pid: int, until: str | None = None, seconds: float = 12.0) -> None:
        args: list[object] = ["--title", ABOUT_TITLE, "--pid", pid, "--control", 0xFFFF]
        if until is not None:
            args += ["--until", until]
        super().__init__(wine, build, args, seconds)

    def result(self) -> tuple[int, list[tuple[float, str]]]:
        """The box's handle and every text it showed, each with its time (s) from its appearing."""
        lines = self.lines()
        found = [line["found"] for line in lines if "found" in line]
        assert found, f"no About box appeared: {lines}"
        # The system's tick count when the box was found: its texts' times count from there, each
        # from its own reading's tick (the follower's own start may come a little after the find).
        self.found_tick = next(line["tick"] for line in lines if "found" in line)
        seen: list[tuple[float, str]] = []
        for line in lines:
            if "text" not in line and not line.get("gone"):
                continue
            showing = not line.get("gone") and line.get("visible") and line.get("text")
            if not showing:
                if seen:
                    break  # gone, or caught while being destroyed (its text control already gone)
                continue  # not on the screen yet
            if not seen or line["text"] != seen[-1][1]:
                seen.append(((line["tick"] - self.found_tick) / 1000.0, line["text"]))
        return found[0], seen


def texts(seen: list[tuple[float, str]]) -> list[str]:
    return [t for _, t in seen]


def counted(seen: list[tuple[float, str]], counts) -> bool:
    """Whether the box showed the first form, then each count of `counts` in order, and at most the
    0 after them (written just before the box closes; the follower may catch it). The countdown's
    timer starts as the box is made: on a slow machine its first tick may come before the box is
    on the screen at all, and the first form is then never shown; that is accepted only with the
    first count as the first text shown."""
    expected = [countdown_form(n) for n in counts]
    return any(texts(seen) == head + expected + tail for head in ([FIRST_FORM], []) for tail in ([], [countdown_form(0)]))


def ticks_of(seen: list[tuple[float, str]]) -> list[float]:
    """The times the box showed each count (the first form is left out: the box may appear any
    time before the first tick)."""
    return [t for t, text in seen if text != FIRST_FORM]


def beat_fault(seen: list[tuple[float, str]]) -> str | None:
    """What is wrong with the beat of the counts, from the second count on: the first comes at the
    timer's first tick, which a box that took long to appear hands over late (the timer started
    just before the box was made), with the next one back on the old beat; it is bounded on its own
    (FIRST_COUNT_LATE_S), and each count is matched to a tick of its own by the message recorder.
    Their number needs no counting against the time: the texts show each count once, in order
    (`counted`), so a tick too many or one missing already fails."""
    return off_beat(ticks_of(seen)[1:], TICK_S, TICK_LATE_S, counted=False)


def countdown_numbers(shown: list[str]) -> list[int]:
    """The counts the texts showed, in the order they were seen."""
    return [n for t in shown for n in range(7) if t == countdown_form(n)]


def box_gone(probe, hwnd: int, timeout_ms: int = 3000) -> bool:
    return bool(probe.one("wait-gone", hwnd, "--timeout", timeout_ms, check=False).get("gone"))


def test_version_line_reads_the_program_version(start_ravkit, main_window, probe):
    window = main_window(start_ravkit())
    labels = [c["text"] for c in probe.controls(window["hwnd"]) if c["class"] == "Static"]
    assert "版本号：3.2" in labels


@pytest.mark.timing("about")
def test_about_counts_down_from_five_and_closes_itself_then_starts_again(start_ravkit, main_window, probe, wine,
                                                                         build, messages):
    process = start_ravkit()
    window = main_window(process)
    recorder = messages(window)
    pid = process.winpid()
    for _ in range(2):  # a box that closed itself puts the count back to 6
        taken = recorder.count("timer", TIMER_IDS["about"])
        follower = Follower(wine, build, pid)
        open_about(probe, window)
        box = probe.dialog(ABOUT_TITLE, pid=pid)
        assert box["buttons"] == ["确定"] and not box["icon"]
        assert box["owner"] == 0
        assert box["main_enabled"] is False, "task-modal: the main window is disabled"
        hwnd, seen = follower.result()
        assert hwnd == box["hwnd"]
        # A count a second: each count came on the countdown timer's beat. Checked first: a timer
        # of another period may also make a count too quick to be seen, and it fails here on its
        # period, not on the missing count.
        check_period(beat_fault(seen))
        assert counted(seen, (5, 4, 3, 2, 1)), texts(seen)
        assert box_gone(probe, hwnd)
        assert len(ticks_of(seen)) >= 5
        if ticks_of(seen)[0] > TICK_S + FIRST_COUNT_LATE_S:
            check_period(f"the first count came late: {seen}")
        # Each count is written by a tick of the About timer, none before its own (a box that
        # skipped its first form would show a count before any tick): the box's texts against the
        # timer messages Ravkit's thread took, both on the system's clock.
        shown = [follower.found_tick + t * 1000 for t in ticks_of(seen)]
        ticked = recorder.wait_handled("timer", TIMER_IDS["about"], count=len(shown), after=taken,
                                       timeout=deadline(10))[taken:]
        assert all(tick <= at + 50 for tick, at in zip(ticked, shown)), (ticked, shown)
        assert poll(lambda: probe.one("window", window["hwnd"])["enabled"], 3)


@pytest.mark.timing("about")
def test_a_box_closed_by_the_user_keeps_the_count_for_the_next_one(start_ravkit, main_window, probe, wine, build,
                                                                   messages):
    process = start_ravkit()
    window = main_window(process)
    recorder = messages(window)
    pid = process.winpid()
    follower = Follower(wine, build, pid, until=countdown_form(3))
    open_about(probe, window)
    hwnd, seen = follower.result()
    assert texts(seen)[-3:] == [countdown_form(5), countdown_form(4), countdown_form(3)], texts(seen)
    probe.answer(ABOUT_TITLE, "确定", pid=pid)
    assert box_gone(probe, hwnd)
    # The next tick finds no box and stops the timer.
    recorder.wait_stopped(TIMER_IDS["about"], 1000)

    follower = Follower(wine, build, pid)
    open_about(probe, window)
    _, seen = follower.result()
    numbers = countdown_numbers(texts(seen))
    # The press comes a little after "(3)" was seen: on a slow machine one more tick may come
    # first, so the count kept is 3 or 2 (the next box shows 2 or 1 first). It goes on from there,
    # not from 5, without a gap, down to 1.
    assert numbers and numbers[0] in (2, 1), texts(seen)
    assert counted(seen, range(numbers[0], 0, -1)), texts(seen)
    if len(ticks_of(seen)) >= 3:  # from 2 down, the box shows two counts, and the 0 if it is caught
        check_period(beat_fault(seen))

    # That box closed itself: the next one counts from 5 again.
    follower = Follower(wine, build, pid)
    open_about(probe, window)
    hwnd, seen = follower.result()
    assert counted(seen, (5, 4, 3, 2, 1)), texts(seen)
    fault = beat_fault(seen)
    assert fault is None, fault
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
        start_ravkit, main_window, probe, wine, build, tmp_path, messages):
    process = start_ravkit()
    window = main_window(process)
    recorder = messages(window)
    pid = process.winpid()
    # The other program's box is up first; ours opens above it.
    foreign_process = _foreign_message_box(wine, tmp_path, "别人的窗口")
    foreign_pid = foreign_process.winpid()
    foreign = probe.dialog(ABOUT_TITLE, pid=foreign_pid, timeout_ms=10000)
    assert foreign["text"] == "别人的窗口"

    follower = Follower(wine, build, pid)
    open_about(probe, window)
    ours = probe.dialog(ABOUT_TITLE, pid=pid)
    assert ours["hwnd"] != foreign["hwnd"]
    # Ours counts on and closes itself; the other one keeps its text and stays open.
    hwnd, seen = follower.result()
    assert hwnd == ours["hwnd"]
    assert counted(seen, (5, 4, 3, 2, 1)), texts(seen)
    assert box_gone(probe, ours["hwnd"]), "our box closed itself"
    other = probe.one("dialog", "--title", ABOUT_TITLE, "--pid", foreign_pid)
    assert (other["hwnd"], other["text"]) == (foreign["hwnd"], "别人的窗口")

    # Later ticks, if any, must not touch the other box either.
    recorder.wait_stopped(TIMER_IDS["about"], 1000)
    other = probe.one("dialog", "--title", ABOUT_TITLE, "--pid", foreign_pid)
    assert (other["hwnd"], other["text"]) == (foreign["hwnd"], "别人的窗口")
    probe("close", foreign["hwnd"])
    foreign_process.wait(10)


def test_two_programs_count_their_own_boxes(start_ravkit, copy_ravkit, main_window, probe, wine, build, tmp_path):
    first = start_ravkit(copy_ravkit(tmp_path / "one"))
    first_window = main_window(first)
    second = start_ravkit(copy_ravkit(tmp_path / "two", "Ravkit2.exe"), "Ravkit2.exe")
    second_window = main_window(second)
    # Both windows open in the middle of the screen, the second on top of the first: a user moves
    # one aside before right-clicking the other; a click on the covered one would reach the second.
    first_rect = first_window["rect"]
    probe("place", second_window["hwnd"], 0, 0)
    second_window = main_window(second)
    x, y, w, h = second_window["rect"]  # left, top, width, height
    assert x + w <= first_rect[0] or y + h <= first_rect[1], (first_rect, second_window["rect"])
    pid1, pid2 = first.winpid(), second.winpid()

    follower1 = Follower(wine, build, pid1)
    open_about(probe, first_window)
    probe.dialog(ABOUT_TITLE, pid=pid1)
    follower2 = Follower(wine, build, pid2)
    open_about(probe, second_window)  # above the first box now
    _, seen2 = follower2.result()
    assert counted(seen2, (5, 4, 3, 2, 1)), texts(seen2)
    _, seen1 = follower1.result()
    assert counted(seen1, (5, 4, 3, 2, 1)), texts(seen1)
    assert poll(lambda: probe.maybe("dialog", "--title", ABOUT_TITLE, "--pid", pid1, "--timeout", 100) is None, 5)

"""The money and power locks, read back from the stand-in game's memory: the input dialog, the
first write about 2000 ms after the dialog closed, the values that hold and those that do not,
unchecking and checking again, the shared base re-read by a click on either box, the lock that
follows a restarted game, and clicks without a game."""
from __future__ import annotations

import os
import time
from pathlib import Path

import pytest

from harness import SLOW, poll
from harness.game import FAST_BUILD, MONEY, POWER, becomes, patch_bytes, read_i32, record, set_i32, stays
from harness.gamelog import first_write_after, read_write_log
from harness.messages import TIMER_IDS
from harness.timing import assert_on_beat
from harness.locks import (CANCEL, MONEY_BOX, OK, POWER_BOX, box_state, click_box, close_dialog, lock,
                           open_dialog)

STATUS_ID = 106
SS_SUNKEN = 0x1000
WS_EX_STATICEDGE = 0x20000
BS_DEFPUSHBUTTON = 0x1


def edit_text(probe, dialog) -> str:
    return next(c for c in probe.controls(dialog["hwnd"]) if c["class"] == "Edit")["text"]


@pytest.fixture
def control_file(tmp_path: Path):
    """A path the stand-in polls for one command; write(command) hands it over whole."""
    path = tmp_path / "game-control.txt"

    def write(command: str) -> None:
        scratch = path.with_suffix(".new")
        scratch.write_text(command, encoding="ascii")
        os.replace(scratch, path)
        assert poll(lambda: not path.exists(), 5, 0.05), "the game did not take the command"
    write.path = path
    return write


@pytest.fixture
def session(start_game, start_ravkit, ravkit_dir, main_window, wine, control_file):
    """A stand-in game with money 1000 and power 200, and Ravkit attached to it at start-up."""
    game = start_game(args=["--money", "1000", "--power", "200", "--control", wine.winpath(control_file.path)])
    game.winpid()
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    return game, ravkit, window


def test_money_lock_dialog_and_the_first_write_about_2000ms_after_it_closed(session, probe):
    game, ravkit, window = session
    base = record(probe, game)
    money = lambda: read_i32(probe, game, base + MONEY)  # noqa: E731
    dialog = open_dialog(probe, window, MONEY_BOX)

    assert dialog["title"] == "金钱"
    assert dialog["buttons"] == [OK, CANCEL]
    assert "请输入金钱数" in dialog["statics"]
    assert dialog["owner"] == window["hwnd"] and dialog["main_enabled"] is False, "modal over the main window"
    controls = probe.controls(dialog["hwnd"])
    prompt = next(c for c in controls if c["class"] == "Static" and c["text"] == "请输入金钱数")
    edit = dialog["edit"]
    ok = next(c for c in controls if c["text"] == OK)
    assert prompt["style"] & SS_SUNKEN or prompt["exstyle"] & WS_EX_STATICEDGE, "the prompt in a sunken frame"
    assert prompt["rect"][1] < edit["rect"][1] < ok["rect"][1], "prompt on top, edit field below, buttons last"
    assert ok["style"] & 0xF == BS_DEFPUSHBUTTON, "the default button"
    assert edit["text"] == "10000"
    assert probe.one("focus", dialog["hwnd"])["hwnd"] == edit["hwnd"], "the edit field has the focus"
    screen = probe.one("screen")
    x, y, w, h = dialog["rect"]
    work = screen["work"]
    assert abs(x + w / 2 - (work[0] + work[2] / 2)) <= 2 and abs(y + h / 2 - (work[1] + work[3] / 2)) <= 2, "centred"
    assert money() == 1000, "nothing written while the dialog is open"

    # The lock's timer starts only once the dialog has closed, so no write can come before
    # `pressed` + 2000 ms: every read finished before then must still see the game's own value.
    pressed = time.monotonic()
    close_dialog(probe, window, MONEY_BOX, OK)
    assert box_state(probe, window, MONEY_BOX) == 1
    samples: list[tuple[float, int]] = []

    def sample() -> bool:
        value = money()
        samples.append((time.monotonic(), value))
        return value == 10000
    assert poll(sample, 6, 0.1), samples
    assert first_write_after(samples, 10000, pressed, 1000), samples
    set_i32(probe, game, base + MONEY, 3)  # the game spends
    assert becomes(money, 10000, 4)
    assert read_i32(probe, game, base + POWER) == 200, "the power lock was never checked"


# How far a write may come after its beat on a busy machine.
LATE_MS = 900 * SLOW


@pytest.mark.timing("lock")
def test_a_running_lock_writes_once_every_2000ms(start_game, start_ravkit, ravkit_dir, main_window, probe, wine,
                                                 tmp_path):
    log = tmp_path / "writes.log"
    game = start_game(args=["--money", "1000", "--write-log", wine.winpath(log)])
    assert poll(log.exists, 10, 0.05), "the stand-in made no write log"
    window = main_window(start_ravkit(ravkit_dir))
    lock(probe, window, MONEY_BOX, "10000")
    # Times on the game's own clock; the game puts its own value back after each write is logged,
    # so every tick shows as a write.
    assert poll(lambda: len(read_write_log(log)["money"]) >= 6, 16, 0.2), read_write_log(log)
    writes = read_write_log(log)["money"]
    assert {value for _, value in writes} == {10000}, writes
    assert_on_beat([at for at, _ in writes], 2000, LATE_MS)
    assert read_write_log(log)["power"] == [] and game.alive()


def test_typed_characters_other_than_minus_and_digits_are_refused(session, probe):
    game, _, window = session
    base = record(probe, game)
    dialog = open_dialog(probe, window, MONEY_BOX)
    typed = [("7", "7"),      # the preset text was all selected: typing replaces it
             ("A", "7"),      # refused
             ("SPACE", "7"),  # refused
             ("189", "7-"),   # the minus key
             ("BACK", "7"),   # control keys work
             ("5", "75")]
    for key, expected in typed:
        probe("key", key, "--hwnd", dialog["hwnd"])
        assert poll(lambda: edit_text(probe, dialog) == expected, 3, 0.05), (key, edit_text(probe, dialog))
    close_dialog(probe, window, MONEY_BOX, OK)
    assert becomes(lambda: read_i32(probe, game, base + MONEY), 75, 5)


def test_cancel_zero_and_negative_write_nothing_and_pasted_12abc_holds_12(session, probe, messages):
    game, _, window = session
    recorder = messages(window)
    base = record(probe, game)
    money = lambda: read_i32(probe, game, base + MONEY)  # noqa: E731
    # First check, the dialog closed by its close button: a cancel, the value is still 0.
    dialog = open_dialog(probe, window, MONEY_BOX)
    probe("close", dialog["hwnd"])
    assert probe.one("wait-gone", dialog["hwnd"])["gone"]
    assert box_state(probe, window, MONEY_BOX) == 1
    for text in ("0", "-5", "", "abc"):
        assert click_box(probe, window, MONEY_BOX) == 0
        lock(probe, window, MONEY_BOX, text)
        assert box_state(probe, window, MONEY_BOX) == 1, "checked-idle: the box stays checked"
    assert stays(money, 1000, recorder)
    assert not probe("windows", "--pid", window["pid"], "--class", "#32770"), "no message"

    assert click_box(probe, window, MONEY_BOX) == 0
    lock(probe, window, MONEY_BOX, "12abc")
    assert becomes(money, 12, 5)


def test_uncheck_stops_and_checking_again_with_cancel_resumes_the_previous_value(session, probe, messages):
    game, _, window = session
    recorder = messages(window)
    base = record(probe, game)
    money = lambda: read_i32(probe, game, base + MONEY)  # noqa: E731
    lock(probe, window, MONEY_BOX, "5000")
    assert becomes(money, 5000, 5)
    assert click_box(probe, window, MONEY_BOX) == 0
    set_i32(probe, game, base + MONEY, 77)
    assert stays(money, 77, recorder)

    dialog = open_dialog(probe, window, MONEY_BOX)
    assert dialog["edit"]["text"] == "10000", "the dialog always opens with 10000"
    close_dialog(probe, window, MONEY_BOX, CANCEL)
    assert becomes(money, 5000, 5)


def test_a_running_lock_follows_its_record_when_the_game_moves_it(session, probe, control_file):
    game, _, window = session
    old = record(probe, game)
    lock(probe, window, MONEY_BOX, "10000")
    assert becomes(lambda: read_i32(probe, game, old + MONEY), 10000, 5)

    control_file("move")  # the game moves its record and releases the old one
    new = record(probe, game)
    assert new not in (0, old)
    set_i32(probe, game, new + MONEY, 1)
    # Without any click: every tick reads the pointer afresh.
    assert becomes(lambda: read_i32(probe, game, new + MONEY), 10000, 5)
    assert read_i32(probe, game, new + POWER) == 200, "the power lock was never checked"


LEFT_MARK = 0x5A5A5A5A  # what the stand-in leaves in the record of an ended match


def both_locks_ticked(recorder, times: int) -> None:
    """Waits until both lock timers have ticked `times` more times and each tick was handled."""
    for name in ("money", "power"):
        recorder.wait_handled("timer", TIMER_IDS[name], count=times, timeout=3 * times)


def test_locks_follow_the_player_from_the_menu_through_two_matches(start_game, start_ravkit, ravkit_dir, main_window,
                                                                    probe, wine, control_file, tmp_path, messages):
    log = tmp_path / "writes.log"
    game = start_game(args=["--menu", "--money", "1000", "--power", "200", "--write-log", wine.winpath(log),
                            "--control", wine.winpath(control_file.path)])
    assert poll(log.exists, 10, 0.05), "the stand-in made no write log"
    window = main_window(start_ravkit(ravkit_dir))
    recorder = messages(window)
    assert record(probe, game) == 0, "the game sits in its menu"

    # Switched on in the menu: the power lock by its key, pressed in the game, the money lock by
    # its box.
    game_window = probe.window("Game stand-in", pid=game.winpid())
    assert probe.one("key", "F4", "--ctrl", "--shift", "--hwnd", game_window["hwnd"])["foreground"] == game_window["hwnd"]
    assert poll(lambda: box_state(probe, window, POWER_BOX) == 1, 5, 0.1)
    lock(probe, window, MONEY_BOX, "10000")
    both_locks_ticked(recorder, 2)
    assert read_write_log(log) == {"money": [], "power": []}, "nothing is written in the menu"

    # The first match: its record is held from the next tick on, without any click. (The game's
    # write log puts its own value back after logging each write, so the log shows the holds.)
    def written(field: str) -> list[int]:
        return [value for _, value in read_write_log(log)[field]]
    control_file("enter")
    first = record(probe, game)
    assert first != 0
    assert poll(lambda: 10000 in written("money") and 10000 in written("power"), 4, 0.1), read_write_log(log)

    # Back in the menu: nothing is written (a tick that read the pointer just before may land).
    control_file("menu")
    both_locks_ticked(recorder, 1)
    counts = {field: len(written(field)) for field in ("money", "power")}
    both_locks_ticked(recorder, 2)
    assert {field: len(written(field)) for field in ("money", "power")} == counts, "a write in the menu"

    # The next match, its record elsewhere: held without any click; the ended one never again.
    control_file("match")
    second = record(probe, game)
    assert second not in (0, first)
    assert poll(lambda: len(written("money")) > counts["money"] and len(written("power")) > counts["power"], 4, 0.1)
    assert written("money")[-1] == 10000 and written("power")[-1] == 10000
    assert stays(lambda: (read_i32(probe, game, first + MONEY), read_i32(probe, game, first + POWER)),
                 (LEFT_MARK, LEFT_MARK), recorder, timer="money"), "a write into the ended match's record"
    assert box_state(probe, window, MONEY_BOX) == 1 and box_state(probe, window, POWER_BOX) == 1


def test_a_running_lock_follows_the_game_to_its_new_process(start_game, session, probe, wine, control_file,
                                                            messages):
    game, ravkit, window = session
    lock(probe, window, MONEY_BOX, "10000")
    old_base = record(probe, game)
    assert becomes(lambda: read_i32(probe, game, old_base + MONEY), 10000, 5)

    game.kill()
    assert poll(lambda: next(c for c in probe.controls(window["hwnd"]) if c["id"] == STATUS_ID)["text"]
                == "红警2共和国之辉未运行", 5, 0.2)
    # The new game sits in its menu: no record to aim at yet, though its record lies where the old
    # game's did, so a lock that aimed the old base at the new process would write into it.
    again = start_game(args=["--menu", "--money", "1000", "--record-at", f"{old_base:X}",
                             "--control", wine.winpath(control_file.path)])
    again.winpid()
    recorder = messages(window)
    probe.dialog("游戏辅助提示", pid=ravkit.winpid(), timeout_ms=8000)
    probe.answer("游戏辅助提示", "确定", pid=ravkit.winpid())
    recorder.wait_handled("timer", TIMER_IDS["money"], count=2, timeout=6)
    # Read before the game leaves its menu, since a tick may write the moment it has.
    assert read_i32(probe, again, old_base + MONEY) == 1000, "nothing was written while the game was in its menu"
    control_file("enter")
    base = record(probe, again)
    assert base == old_base
    # Without any click, the lock finds the new record at its next tick and holds there.
    assert becomes(lambda: read_i32(probe, again, base + MONEY), 10000, 5)
    assert box_state(probe, window, MONEY_BOX) == 1


def test_clicking_the_lock_boxes_without_a_game_changes_only_the_boxes(start_ravkit, ravkit_dir, main_window, probe,
                                                                       messages):
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    recorder = messages(window)
    lock(probe, window, MONEY_BOX, "10000")
    lock(probe, window, POWER_BOX, "10000")
    both_locks_ticked(recorder, 2)  # every write fails
    assert box_state(probe, window, MONEY_BOX) == 1 and box_state(probe, window, POWER_BOX) == 1
    # A tooltip of the box under the pointer may show; a message or any other window may not.
    windows = [w for w in probe("windows", "--pid", ravkit.winpid()) if w["class"] != "tooltips_class32"]
    assert [w["class"] for w in windows] == ["RavkitMainWindow"], f"no message, no other window: {windows}"
    assert click_box(probe, window, MONEY_BOX) == 0
    assert ravkit.alive()


def test_closing_ravkit_leaves_the_patch_as_written_and_stops_the_lock(session, probe, wine):
    game, ravkit, window = session
    assert click_box(probe, window, FAST_BUILD) == 1
    assert poll(lambda: patch_bytes(probe, game, FAST_BUILD) == FAST_BUILD.on, 5, 0.1)
    base = record(probe, game)
    lock(probe, window, MONEY_BOX, "4321")
    assert becomes(lambda: read_i32(probe, game, base + MONEY), 4321, 6), "the lock holds before Ravkit closes"

    probe("close", window["hwnd"])
    assert ravkit.wait(15) == 0
    assert game.alive()
    # Nothing is undone at the end: the patched code stays as written ...
    assert patch_bytes(probe, game, FAST_BUILD) == FAST_BUILD.on
    # ... and the held value is no longer written back: no Ravkit is left that could write it.
    set_i32(probe, game, base + MONEY, 777)
    assert not [p for p in wine.processes() if p["name"].lower() == "ravkit.exe"], "a Ravkit left running"
    assert read_i32(probe, game, base + MONEY) == 777

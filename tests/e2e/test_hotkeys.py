"""The global keys Ctrl+Shift+F1..F4, pressed while the stand-in game has the keyboard: each turns
its box over and writes what a click writes; a lock's key opens no dialog and holds the number
confirmed last (10000 before any), its first write about 2000 ms after the key. A key that another
program holds is skipped without a word, a second Ravkit under another name takes none, a key
is answered as usual while the About box is open or an update check runs, and a tooltip on each
box names its key."""
from __future__ import annotations

import time

import pytest

from harness import box_state, click_box, poll
from harness.gamelog import first_write_after
from harness.game import FAST_BUILD, MONEY, POWER, POWER_LOAD, patch_bytes, read_i32, record, set_i32
from harness.menu import open_about, start_check, title_of, wait_title
from harness.messages import TIMER_IDS
from harness.updates import MANIFEST_PATH, TITLE_CHECKING, TITLE_NO_NEW, manifest

# caption, control id, key (the patches' own rows carry the same three first)
MONEY_BOX = ("金钱", 104, "F3")
POWER_BOX = ("电量", 105, "F4")
BOXES = [POWER_LOAD, FAST_BUILD, MONEY_BOX, POWER_BOX]
OK = "确认输入(&O)"
GAME_TITLE = "Game stand-in"


def press(probe, game_window: dict, key: str) -> float:
    """Ctrl+Shift+key with the game window in front; returns when the key was let go."""
    line = probe.one("key", key, "--ctrl", "--shift", "--hwnd", game_window["hwnd"])
    assert line["foreground"] == game_window["hwnd"], "the game had the keyboard"
    return time.monotonic()


def toggled(probe, window, box, state: int) -> bool:
    return bool(poll(lambda: box_state(probe, window, box[1]) == state, 5, 0.1))


def no_dialog(probe, pid: int) -> bool:
    return probe("windows", "--class", "#32770", "--pid", pid) == []


@pytest.fixture
def session(start_game, start_ravkit, ravkit_dir, main_window, probe):
    """A blank-code stand-in game with money 1000 and power 200, Ravkit attached to it, and the
    game's window in front."""
    game = start_game(args=["--blank-code", "--money", "1000", "--power", "200"])
    game.winpid()
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    game_window = probe.window(GAME_TITLE, pid=game.winpid())
    return game, ravkit, window, game_window



def test_each_patch_key_writes_the_bytes_of_a_click_and_the_game_keeps_the_keyboard(session, probe):
    game, _, window, game_window = session
    for patch in (POWER_LOAD, FAST_BUILD):
        # The game's code is int3 bytes here: the off pass gives those back.
        for state, expected in ((1, patch.on), (0, bytes([0xCC] * len(patch.on)))):
            press(probe, game_window, patch.key)
            assert toggled(probe, window, patch, state), f"{patch.caption} did not turn to {state}"
            assert poll(lambda: patch_bytes(probe, game, patch) == expected, 5, 0.1), \
                f"{patch.caption}: {patch_bytes(probe, game, patch).hex(' ')}"
            assert probe.one("screen")["foreground"] == game_window["hwnd"], "Ravkit took no screen"
    assert no_dialog(probe, window["pid"])


@pytest.mark.parametrize("box, offset", [(MONEY_BOX, MONEY), (POWER_BOX, POWER)], ids=["money", "power"])
def test_a_lock_key_holds_10000_from_about_2000ms_after_the_key_without_a_dialog(session, probe, messages, box,
                                                                                offset):
    game, _, window, game_window = session
    base = record(probe, game)
    original = read_i32(probe, game, base + offset)
    value = lambda: read_i32(probe, game, base + offset)  # noqa: E731

    pressed = press(probe, game_window, box[2])
    samples: list[tuple[float, int]] = []

    def sample() -> bool:
        samples.append((time.monotonic(), value()))
        return samples[-1][1] == 10000
    sample()  # read at once: on a busy machine the box alone can take the first 2000 ms to show
    assert toggled(probe, window, box, 1)
    assert poll(sample, 6, 0.1), samples
    assert first_write_after(samples, 10000, pressed, original), samples
    assert no_dialog(probe, window["pid"]), "the key opens no dialog"
    set_i32(probe, game, base + offset, 3)  # the game spends
    assert poll(lambda: value() == 10000, 4, 0.1)

    recorder = messages(window)
    keys = recorder.count("hotkey", box[1])
    press(probe, game_window, box[2])
    assert toggled(probe, window, box, 0)
    recorder.wait_handled("hotkey", box[1], after=keys)
    set_i32(probe, game, base + offset, 7)
    recorder.wait_handled("timer", TIMER_IDS["watch"], count=2, timeout=8)
    assert value() == 7, "off by the key stops the writes"
    lock_timer = TIMER_IDS["money" if box is MONEY_BOX else "power"]
    key_at = recorder.handled("hotkey", box[1])[-1]
    assert [t for t in recorder.handled("timer", lock_timer) if t > key_at] == [], "the lock's timer still ticks"
    assert probe.one("screen")["foreground"] == game_window["hwnd"]


def test_a_lock_key_holds_the_number_confirmed_last(session, probe, messages):
    game, _, window, game_window = session
    recorder = messages(window)
    base = record(probe, game)
    money = lambda: read_i32(probe, game, base + MONEY)  # noqa: E731
    assert click_box(probe, window, MONEY_BOX[0], MONEY_BOX[1]) == 1
    dialog = probe.dialog("金钱", pid=window["pid"], timeout_ms=5000)
    edit = next(c for c in probe.controls(dialog["hwnd"]) if c["class"] == "Edit")
    probe("set-text", edit["hwnd"], "4321")

    # While the input dialog is open the keys do nothing: it decides what the lock holds.
    keys = recorder.count("hotkey", MONEY_BOX[1])
    press(probe, probe.window(GAME_TITLE, pid=game.winpid()), "F3")
    recorder.wait_handled("hotkey", MONEY_BOX[1], after=keys)
    assert box_state(probe, window, MONEY_BOX[1]) == 1
    assert probe.maybe("find-window", "--title", "金钱", "--class", "#32770", "--pid", window["pid"])
    assert probe.answer("金钱", OK, pid=window["pid"])["closed"]
    assert poll(lambda: money() == 4321, 5, 0.1)

    press(probe, game_window, "F3")
    assert toggled(probe, window, MONEY_BOX, 0)
    set_i32(probe, game, base + MONEY, 5)
    press(probe, game_window, "F3")
    assert toggled(probe, window, MONEY_BOX, 1)
    assert poll(lambda: money() == 4321, 5, 0.1)
    assert no_dialog(probe, window["pid"])


def test_the_keys_work_while_the_restart_notice_is_open(start_game, start_ravkit, ravkit_dir, main_window, probe):
    # The player restarts the game and is back in it before looking at Ravkit's notice.
    game = start_game(args=["--blank-code"])
    window = main_window(start_ravkit(ravkit_dir))
    game.kill()
    status = lambda: next(c for c in probe.controls(window["hwnd"]) if c["id"] == 106)["text"]  # noqa: E731
    assert poll(lambda: status() == "红警2共和国之辉未运行", 6, 0.2), "the watch saw the game end"
    game = start_game(args=["--blank-code"])
    notice = probe.dialog("游戏辅助提示", pid=window["pid"], timeout_ms=10000)
    assert notice["main_enabled"] is False, "the notice is task-modal"
    press(probe, probe.window(GAME_TITLE, pid=game.winpid()), FAST_BUILD.key)
    assert toggled(probe, window, FAST_BUILD, 1)
    assert poll(lambda: patch_bytes(probe, game, FAST_BUILD) == FAST_BUILD.on, 5, 0.1), "written into the new game"
    assert probe.answer("游戏辅助提示", "确定", pid=window["pid"])["closed"]


ABOUT_TITLE = "关于作者"


def about_box(probe, window) -> list[dict]:
    """The About box of that Ravkit while it is on the screen (none once it has closed itself)."""
    return probe("windows", "--title", ABOUT_TITLE, "--class", "#32770", "--pid", window["pid"])


@pytest.mark.parametrize("busy, patch", [("about-box", FAST_BUILD), ("update-check", POWER_LOAD)],
                         ids=["about-box", "update-check"])
def test_a_key_is_answered_while_the_about_box_is_open_or_an_update_check_runs(request, session, probe, busy,
                                                                              patch):
    game, ravkit, window, game_window = session
    if busy == "about-box":
        # The box counts down from 5 and closes itself: the key comes while it counts.
        open_about(probe, window)
        probe.dialog(ABOUT_TITLE, pid=window["pid"], timeout_ms=5000)
        still_busy = lambda: bool(about_box(probe, window))  # noqa: E731
    else:
        # The reply trickles in over about 10 s, so the check runs all through the key.
        server = request.getfixturevalue("server")
        body = manifest("3.2")
        server.serve(MANIFEST_PATH, body, content_type="text/xml", chunk=len(body) // 8 + 1, chunk_delay=1.3)
        start_check(probe, window)
        assert wait_title(probe, window["hwnd"], TITLE_CHECKING, 3)
        still_busy = lambda: title_of(probe, window["hwnd"]) == TITLE_CHECKING  # noqa: E731
    assert still_busy()

    press(probe, game_window, patch.key)
    # The box turned over and the patch landed, both seen while the About box or the check was
    # still there: the key was answered then, not queued behind them.
    seen: list[tuple[int, bool]] = []

    def answered() -> bool:
        seen.append((box_state(probe, window, patch.box_id), still_busy()))
        return seen[-1][0] == 1
    assert poll(answered, 5, 0.1), f"{patch.caption} did not turn over: {seen}"
    assert seen[-1][1], f"answered only after the {busy} had ended: {seen}"
    assert poll(lambda: patch_bytes(probe, game, patch) == patch.on, 5, 0.1), \
        f"{patch.caption}: {patch_bytes(probe, game, patch).hex(' ')}"
    assert probe.one("screen")["foreground"] == game_window["hwnd"], "the game keeps the keyboard"

    # What was going on ends as it would have without the key.
    if busy == "about-box":
        assert poll(lambda: not about_box(probe, window), 10, 0.2), "the box closes itself"
    else:
        assert wait_title(probe, window["hwnd"], TITLE_NO_NEW, 25)
        assert wait_title(probe, window["hwnd"], "Ravkit", 6)
    assert box_state(probe, window, patch.box_id) == 1 and ravkit.alive()


def test_a_key_another_program_holds_is_skipped_and_the_others_work(start_game, start_ravkit, ravkit_dir,
                                                                     main_window, probe, wine, build, messages):
    holder = wine.start(build.probe_exe, ["hold-hotkey", "F2", 120000, "--ctrl", "--shift"])
    assert poll(lambda: '"held": true' in holder.stdout(), 20, 0.1), holder.stdout()
    game = start_game(args=["--blank-code", "--money", "1000", "--power", "200"])
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    game_window = probe.window(GAME_TITLE, pid=game.winpid())
    recorder = messages(window)
    # Running: the keys were registered at the window's creation, and its timers tick.
    recorder.wait_handled("timer", TIMER_IDS["watch"])
    assert no_dialog(probe, window["pid"]), "no message about the key"

    press(probe, game_window, "F2")
    assert poll(lambda: '"pressed"' in holder.stdout(), 5, 0.1), "the holder gets its key"
    for box in (POWER_LOAD, MONEY_BOX, POWER_BOX):
        keys = recorder.count("hotkey", box[1])
        press(probe, game_window, box[2])
        assert toggled(probe, window, box, 1), f"{box[0]} still has its key"
        recorder.wait_handled("hotkey", box[1], after=keys)
    # Ravkit took every key pressed after F2, and F2 never.
    assert recorder.handled("hotkey", FAST_BUILD[1]) == []
    assert box_state(probe, window, FAST_BUILD[1]) == 0
    assert poll(lambda: patch_bytes(probe, game, POWER_LOAD) == POWER_LOAD.on, 5, 0.1)
    assert no_dialog(probe, window["pid"])
    holder.kill()


def test_a_second_ravkit_under_another_name_takes_no_key_and_says_nothing(start_game, start_ravkit, ravkit_dir,
                                                                          copy_ravkit, main_window, probe,
                                                                          messages):
    game = start_game(args=["--blank-code"])
    first = main_window(start_ravkit(ravkit_dir))
    other_dir = copy_ravkit(ravkit_dir, "Ravkit2.exe")
    second = main_window(start_ravkit(other_dir, "Ravkit2.exe"))
    assert second["hwnd"] != first["hwnd"]
    recorder = messages(second)
    recorder.wait_handled("timer", TIMER_IDS["watch"])  # running, past its start
    assert no_dialog(probe, second["pid"]) and no_dialog(probe, first["pid"])

    game_window = probe.window(GAME_TITLE, pid=game.winpid())
    press(probe, game_window, "F2")
    assert toggled(probe, first, FAST_BUILD, 1), "the first Ravkit keeps its keys"
    # The second one's thread went on to its next tick and never took a key.
    recorder.wait_handled("timer", TIMER_IDS["watch"], timeout=8)
    assert recorder.handled("hotkey") == []
    assert box_state(probe, second, FAST_BUILD[1]) == 0
    assert no_dialog(probe, second["pid"])


def test_each_box_has_a_tooltip_naming_its_key(start_ravkit, ravkit_dir, main_window, probe, screenshot):
    window = main_window(start_ravkit(ravkit_dir))
    boxes = {c["id"]: c for c in probe.controls(window["hwnd"])}

    def shown() -> list[str]:
        return [tip["title"] for tip in probe("windows", "--class", "tooltips_class32", "--pid", window["pid"])
                if tip["title"]]

    for caption, box_id, key in (box[:3] for box in BOXES):
        # Off the window first, until the tip of the box before has gone.
        probe.pointer_to(window["rect"][0] - 40, window["rect"][1] - 40)
        assert poll(lambda: not shown(), 6, 0.2), shown()
        x, y, w, h = boxes[box_id]["screen"]
        probe.pointer_to(x + w // 2, y + h // 2)
        expected = f"快捷键：Ctrl+Shift+{key}"
        assert poll(lambda: shown() == [expected], 6, 0.2), (caption, shown())
        if key == "F1":
            screenshot("tooltip-power-load")

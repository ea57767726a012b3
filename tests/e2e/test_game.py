"""The game attachment and watch as a user meets them, against the real stand-in game under Wine:
the status line, the restart notice, which process is attached (proven by a patch written into
it), and the memory primitives themselves through game_check.exe."""
from __future__ import annotations

import json
import shutil

import pytest

from harness import deadline, poll
from harness.game import FAST_BUILD, patch_bytes, text_colour
from harness.messages import TIMER_IDS, caught_up

STATUS_ID = 106
VERSION_ID = 101
VERSION_TEXT = "版本号：3.2"
FAST_BUILD_ID = 103
GAME_NAME = "红警2共和国之辉"
NOT_RUNNING = "红警2共和国之辉未运行"
NOTICE_TITLE = "游戏辅助提示"
NOTICE_TEXT = "由于红警2共和国之辉已重启，请重新选择需要的辅助"

FAST_BUILD_ORIGINAL = FAST_BUILD.own  # the game's own code, as the stand-in holds it



def status(probe, window) -> dict:
    return next(c for c in probe.controls(window["hwnd"]) if c["id"] == STATUS_ID)


def wait_status(wine, probe, window, text: str, colour: str | None, timeout: float = 6) -> dict:
    """Waits for the status text and, unless colour is None (the notice may cover the line), its
    colour on the screen."""
    def seen():
        label = status(probe, window)
        if label["text"] != text:
            return None
        return label if colour is None or text_colour(probe, label) == colour else None
    label = poll(seen, timeout, 0.2)
    assert label, f"status line never read {colour} {text!r}: {status(probe, window)}"
    return label


def expect_notice(probe, ravkit, timeout_ms: int = 6000) -> None:
    box = probe.dialog(NOTICE_TITLE, pid=ravkit.winpid(), timeout_ms=timeout_ms)
    assert box["text"] == NOTICE_TEXT
    assert box["icon"] is True and box["icon_kind"] == "warning", "the exclamation icon (MB_ICONEXCLAMATION, 0x30)"
    assert box["buttons"] == ["确定"]
    assert box["owner"] == 0
    assert box["main_enabled"] is False, "task-modal: the main window is disabled meanwhile"
    probe.answer(NOTICE_TITLE, "确定", pid=ravkit.winpid())


def no_notice(probe, ravkit, recorder, periods: int = 2) -> bool:
    """No notice comes within the next `periods` watch periods, counted in watch ticks that Ravkit's
    thread has handled (`recorder`, a MessageRecorder of its window): the compare timer runs at the
    watch's period, so a compare tick that could bring a notice has come meanwhile, and a notice it
    brought is open by then (the ticks go on inside it)."""
    recorder.wait_handled("timer", TIMER_IDS["watch"], count=periods, timeout=deadline(2 * periods + 10))
    return probe.maybe("dialog", "--title", NOTICE_TITLE, "--pid", ravkit.winpid(), "--timeout", 0,
                       stretch=False) is None


def fast_build_bytes(probe, game) -> bytes:
    return patch_bytes(probe, game, FAST_BUILD)


def toggle_fast_build(probe, window) -> int:
    """Clicks "快速建造" (BM_CLICK, which the button handles as a full click); returns its checked
    state afterwards."""
    def state() -> int:
        return next(c for c in probe.controls(window["hwnd"]) if c["id"] == FAST_BUILD_ID)["checked"]
    before = state()
    probe("answer", "--title", "Ravkit", "--class", "RavkitMainWindow", "--pid", window["pid"],
          "--button", "快速建造", "--timeout", 300)
    assert poll(lambda: state() != before, 5, 0.1), "the box did not toggle"
    return state()


def prove_attached(probe, window, attached, others=()) -> None:
    """A patch's on pass lands in `attached` and in no other game. A box left checked is unchecked
    first, which writes nothing into a game this attachment has not patched (the notice's recipe)."""
    before = {g.winpid(): fast_build_bytes(probe, g) for g in others}
    if toggle_fast_build(probe, window) == 0:
        assert toggle_fast_build(probe, window) == 1
    assert poll(lambda: fast_build_bytes(probe, attached) == FAST_BUILD.on, 5, 0.1), \
        fast_build_bytes(probe, attached).hex()
    for g in others:
        assert fast_build_bytes(probe, g) == before[g.winpid()], f"{g} was written"


@pytest.fixture
def ravkit_started(start_ravkit, ravkit_dir, main_window):
    def start():
        process = start_ravkit(ravkit_dir)
        return process, main_window(process)
    return start


def test_game_running_at_start_is_blue_at_once_and_never_noticed(start_game, ravkit_started, probe, wine, messages):
    game = start_game()
    game.winpid()
    ravkit, window = ravkit_started()
    recorder = messages(window)
    lines = probe("find-window", "--title", "Ravkit", "--class", "RavkitMainWindow", "--pid", ravkit.winpid(),
                  "--controls")
    first = next(c for c in lines[1:] if c["id"] == STATUS_ID)
    assert first["text"] == GAME_NAME, "shown by the start-up attachment, before any watch tick"
    wait_status(wine, probe, window, GAME_NAME, "blue", timeout=2)
    # Attached at start-up, compare timer stopped: no compare tick ever re-attaches or notices.
    assert no_notice(probe, ravkit, recorder)
    wait_status(wine, probe, window, GAME_NAME, "blue", timeout=1)
    prove_attached(probe, window, game)


def test_game_absent_is_blank_then_red_and_a_later_game_is_attached_with_notice(start_game, ravkit_started, probe,
                                                                                 wine, messages):
    ravkit, window = ravkit_started()
    recorder = messages(window)
    lines = probe("find-window", "--title", "Ravkit", "--class", "RavkitMainWindow", "--pid", ravkit.winpid(),
                  "--controls")
    # Blank until the first watch tick, 2 s after start-up. A slow machine may take that long to
    # show the window and answer the probe: then the red line is already there, and the blank
    # state is passed over (the unit tests hold the order of the two).
    assert next(c for c in lines[1:] if c["id"] == STATUS_ID)["text"] in ("", NOT_RUNNING)
    wait_status(wine, probe, window, NOT_RUNNING, "red", timeout=4)
    # Red stays while the game is away, without a notice.
    assert no_notice(probe, ravkit, recorder)
    wait_status(wine, probe, window, NOT_RUNNING, "red", timeout=1)

    game = start_game()
    game.winpid()
    wait_status(wine, probe, window, GAME_NAME, None, timeout=5)
    expect_notice(probe, ravkit)
    wait_status(wine, probe, window, GAME_NAME, "blue", timeout=2)
    prove_attached(probe, window, game)
    assert no_notice(probe, ravkit, recorder), "one re-attachment, one notice"


def test_a_game_started_before_the_first_watch_tick_is_attached_with_the_notice(wine, build, start_game, start_ravkit,
                                                                                ravkit_dir, main_window, probe, messages):
    """A player starts Ravkit and at once the game: natively the game runs before Ravkit's first
    watch tick, 2 s after its start-up. The scenario sets that order on every host: Ravkit is held
    still from the moment its start-up has ended (the version line, its last step, is written) while
    its status line has never been written (the first watch tick writes it); the game is started and
    running; then Ravkit goes on, and its first watch tick finds the game."""
    hold = wine.start(build.probe_exe, ["hold-when", "--class", "RavkitMainWindow", "--control", VERSION_ID,
                                        "--text", VERSION_TEXT, "--timeout", int(deadline(30) * 1000)])
    assert poll(lambda: '"waiting"' in hold.stdout(), deadline(30), 0.05), hold.stdout()
    ravkit = start_ravkit(ravkit_dir)
    hold.wait(deadline(60))
    held = next(json.loads(line) for line in hold.stdout().splitlines() if '"held"' in line)
    assert held["texts"][str(STATUS_ID)] == "", f"held after the first watch tick: {held}"

    game = start_game()
    game.winpid()
    probe("resume", held["held"])
    window = main_window(ravkit)
    recorder = messages(window)
    expect_notice(probe, ravkit, timeout_ms=8000)
    wait_status(wine, probe, window, GAME_NAME, "blue", timeout=2)
    prove_attached(probe, window, game)
    assert no_notice(probe, ravkit, recorder), "one attachment, one notice"


def test_every_restart_turns_red_then_blue_and_is_noticed_again(start_game, ravkit_started, probe, wine):
    game = start_game()
    game.winpid()
    ravkit, window = ravkit_started()
    wait_status(wine, probe, window, GAME_NAME, "blue", timeout=2)
    for _ in range(2):
        game.kill()
        wait_status(wine, probe, window, NOT_RUNNING, "red", timeout=5)
        game = start_game()
        game.winpid()
        wait_status(wine, probe, window, GAME_NAME, None, timeout=5)
        expect_notice(probe, ravkit)
        wait_status(wine, probe, window, GAME_NAME, "blue", timeout=2)
        prove_attached(probe, window, game)
    assert ravkit.alive()


def test_a_process_named_game_exe_in_lower_case_is_neither_watched_nor_attached(start_game, ravkit_started, probe,
                                                                                wine, messages):
    lower = start_game("game.exe")
    lower.winpid()
    ravkit, window = ravkit_started()
    recorder = messages(window)
    wait_status(wine, probe, window, NOT_RUNNING, "red", timeout=4)
    assert no_notice(probe, ravkit, recorder)
    wait_status(wine, probe, window, NOT_RUNNING, "red", timeout=1)
    assert toggle_fast_build(probe, window) == 1
    caught_up(probe, window)  # the click was handled
    assert fast_build_bytes(probe, lower) == FAST_BUILD_ORIGINAL, "nothing written into game.exe"


def test_two_games_at_once_the_first_in_snapshot_order_is_attached(start_game, ravkit_started, probe, wine, messages):
    first = start_game()
    first.winpid()
    second = start_game()
    second.winpid()
    order = [p["pid"] for p in probe("processes") if p["name"] == "Game.exe"]
    attached, other = (first, second) if order.index(first.winpid()) < order.index(second.winpid()) else (second, first)
    ravkit, window = ravkit_started()
    recorder = messages(window)
    wait_status(wine, probe, window, GAME_NAME, "blue", timeout=2)
    prove_attached(probe, window, attached, others=[other])
    # The watch sees the game as long as either runs. When the attached one ends, the other is
    # attached, with the notice: every feature goes on working through it.
    attached.kill()
    expect_notice(probe, ravkit)
    wait_status(wine, probe, window, GAME_NAME, "blue", timeout=2)
    prove_attached(probe, window, other)
    assert no_notice(probe, ravkit, recorder), "one re-attachment, one notice"


def test_a_game_restarted_within_one_watch_period_is_attached_with_the_notice(start_game, ravkit_started, probe,
                                                                             wine, messages):
    game = start_game()
    game.winpid()
    ravkit, window = ravkit_started()
    recorder = messages(window)
    wait_status(wine, probe, window, GAME_NAME, "blue", timeout=2)
    # The new game is running before the old one ends, so no watch tick can find none running: the
    # status line never turns red, yet the handle held is dead.
    again = start_game()
    again.winpid()
    game.kill()
    expect_notice(probe, ravkit)
    assert status(probe, window)["text"] == GAME_NAME
    prove_attached(probe, window, again)
    assert no_notice(probe, ravkit, recorder), "one re-attachment, one notice"


def test_memory_primitives_under_wine(build, wine, start_game):
    check = build.helper_exe("game_check")

    def run(*args) -> list[dict]:
        p = wine.start(check, args)
        assert p.wait(30) == 0, p.stderr()
        return [json.loads(line) for line in p.stdout().splitlines() if line.startswith("{")]

    texts = ["A1E0C4", "52D0", "4E3A3E", "24C", "0x24C", "0X24C", "a1e0c4", "4e3a3E", "zz", "12zz", "0x"]
    values = {line["text"]: line["value"] for line in run("hex", *texts)}
    assert values == {"A1E0C4": 10608836, "52D0": 21200, "4E3A3E": 5126718, "24C": 588, "0x24C": 588,
                      "0X24C": 0, "a1e0c4": 10608836, "4e3a3E": 5126718, "zz": 0, "12zz": 18, "0x": 0}

    game = start_game()
    pid = game.winpid()
    (listed,) = run("processes")
    assert listed["game_running"] is True
    assert any(r["pid"] == pid and r["name"] == "Game.exe" for r in listed["records"])
    assert 0 < listed["count"] <= 1024

    pointer = run("read", pid, "A1E0C4")[0]
    assert pointer["handle"] != 0 and pointer["value"] > 0
    assert run("read", 0, "A1E0C4")[0]["value"] == -1, "handle 0"
    assert run("read", pid, "10")[0]["value"] == -1, "an address not mapped in the game"
    assert run("write", pid, "4E3A3E", -1)[0]["ok"] is True, "execute-read code page"
    assert run("read", pid, "4E3A3E")[0]["value"] == -1, "0xFFFFFFFF reads like a failure"
    assert run("write", 0, "4E3A42", 1)[0]["ok"] is False
    assert run("write", pid, "10", 1)[0]["ok"] is False
    game.kill()
    (after,) = run("processes")
    assert after["game_running"] is False


NO_ACCESS_TEXT = ("已找到红警2共和国之辉，但没有权限修改它，辅助功能将不起作用。\r\n"
                  "请以与游戏相同的权限运行本程序（游戏以管理员身份运行时，请右键本程序选择“以管理员身份运行”）。")


def test_a_game_that_cannot_be_opened_is_named_once_and_shown_running(start_game, start_ravkit, ravkit_dir,
                                                                      main_window, probe, wine, build, messages):
    # A Ravkit whose every open of the game is refused, as Windows refuses it to a program run
    # without the rights of a game run as administrator (Wine grants any open within one user, so
    # the refusal itself comes from the test build; all else is the program's own).
    shutil.copy2(build.variant_exe("ravkit-denied-open"), ravkit_dir / "Ravkit.exe")
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    recorder = messages(window)
    wait_status(wine, probe, window, NOT_RUNNING, "red", timeout=4)
    game = start_game(args=["--money", "1000"])
    game.winpid()
    box = probe.dialog(NOTICE_TITLE, pid=ravkit.winpid(), timeout_ms=6000)
    assert box["text"] == NO_ACCESS_TEXT
    probe.answer(NOTICE_TITLE, "确定", pid=ravkit.winpid())
    wait_status(wine, probe, window, GAME_NAME, "blue", timeout=2)
    # The boxes still turn over; nothing reaches the game.
    assert toggle_fast_build(probe, window) == 1
    caught_up(probe, window)
    assert fast_build_bytes(probe, game) == FAST_BUILD_ORIGINAL
    assert no_notice(probe, ravkit, recorder), "told once for this game"

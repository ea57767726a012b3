"""An update check while the player plays: the fetch waits on a thread of its own, so the window
answers, the locks keep their 2000 ms, the keys work and a second check does not start; a server
that drips its reply for ever ends in the no-server notice after the check's whole deadline; an
Updater file that cannot be made Ravkit's own is never started; and an Updater the system cannot
start is named in a box with the system's reason, while Ravkit keeps running."""
from __future__ import annotations

import pytest

from harness import SLOW, box_state, deadline, poll
from harness.follow import WindowFollower
from harness.gamelog import read_write_log
from harness.locks import MONEY_BOX, lock
from harness.menu import start_check, title_of, wait_title
from harness.timing import assert_on_beat
from harness.updates import MANIFEST_PATH, NOTICE_TITLE, PROMPT_TITLE, TITLE_CHECKING, TITLE_NO_NEW, manifest

FAST_BUILD_ID = 103
UPDATER_NOT_REPLACED = ("升级程序文件“升级文件\\update.exe”正被其他程序占用，无法换成本程序自带的版本，因此没有启动升级。\r\n"
                        "请关闭占用它的程序后再检测升级。")
UPDATER_FOLDER_NOT_OWN = ("升级文件夹“升级文件”不是本程序自己的文件夹（它是链接或文件），因此没有启动升级。\r\n"
                          "请移走它后再检测升级。")
PERIOD_MS = 2000
CHECK_DEADLINE_MS = 15000
# How far a write may come after its period on a busy machine; a window blocked by the fetch
# would hold the lock back for the whole reply, several periods.
LATE_MS = 900 * SLOW


def accept_offer(start_ravkit, main_window, server, probe, folder):
    """Starts the Ravkit in `folder`, offers it 3.3 and accepts; returns it, its window and the box
    that follows."""
    server.serve(MANIFEST_PATH, manifest("3.3"), content_type="text/xml")
    ravkit = start_ravkit(folder)
    window = main_window(ravkit)
    pid = ravkit.winpid()
    start_check(probe, window)
    probe.dialog(PROMPT_TITLE, pid=pid, timeout_ms=8000)
    probe.answer(PROMPT_TITLE, "确定", pid=pid)
    return ravkit, window, probe.dialog(NOTICE_TITLE, pid=pid, timeout_ms=8000)


@pytest.mark.timing("lock")
def test_a_slow_reply_leaves_the_window_the_locks_and_the_keys_working(start_game, start_ravkit, ravkit_dir,
                                                                      main_window, server, probe, wine, tmp_path):
    log = tmp_path / "writes.log"
    game = start_game(args=["--blank-code", "--money", "1000", "--write-log", wine.winpath(log)])
    assert poll(log.exists, 10, 0.05), "the stand-in made no write log"
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    lock(probe, window, MONEY_BOX, "10000")
    assert poll(lambda: read_write_log(log)["money"], 6, 0.1), "the money lock holds before the check"

    # The reply trickles in over about 10 s: no single wait is long, the whole fetch is.
    body = manifest("3.2")
    server.serve(MANIFEST_PATH, body, content_type="text/xml", chunk=len(body) // 8 + 1, chunk_delay=1.3)
    start_check(probe, window)
    assert wait_title(probe, window["hwnd"], TITLE_CHECKING, 3)
    before = len(read_write_log(log)["money"])

    # The window answers: its menu opens, and a second check does not start beside the first.
    start_check(probe, window)
    # A key pressed in the game is answered now, not after the check.
    game_window = probe.window("Game stand-in", pid=game.winpid())
    line = probe.one("key", "F2", "--ctrl", "--shift", "--hwnd", game_window["hwnd"])
    assert line["foreground"] == game_window["hwnd"]
    assert poll(lambda: box_state(probe, window, FAST_BUILD_ID) == 1, 5, 0.1), "the key was not answered"
    assert title_of(probe, window["hwnd"]) == TITLE_CHECKING, "answered while the check still ran"

    assert wait_title(probe, window["hwnd"], TITLE_NO_NEW, 25)
    during = read_write_log(log)["money"]
    assert wait_title(probe, window["hwnd"], "Ravkit", 6)
    assert len(server.requests) == 1, "one check at a time"
    assert probe.maybe("dialog", "--title", PROMPT_TITLE, "--timeout", 200) is None

    # The lock kept its beat all through the check (times on the game's own clock); a window
    # blocked by the fetch would have held it back by several periods.
    assert len(during) - before >= 4, during
    assert_on_beat([at for at, _ in during], PERIOD_MS, LATE_MS)
    assert ravkit.alive()


@pytest.mark.timing("check")
def test_a_reply_that_never_ends_gives_up_at_the_checks_deadline(start_ravkit, ravkit_dir, main_window, server,
                                                                 probe, wine, build):
    ravkit = start_ravkit(ravkit_dir)
    window = main_window(ravkit)
    pid = ravkit.winpid()
    # One byte every 5 s: each wait for data is answered in time, so only a deadline on the whole
    # fetch ends it (without one, this reply would hold the check for half an hour).
    server.serve(MANIFEST_PATH, manifest("3.3"), content_type="text/xml", chunk=1, chunk_delay=5)
    # Timed inside Wine: from the title that says the check has begun (set just before the
    # request) to the notice, on the system's tick count. The title's follower is looking before
    # the check can begin; the wait for the notice starts as soon as the check is chosen, long
    # before the deadline can bring it, and gives the tick at which it found the box (a wait that
    # started late would find it late, which the bound below does not let pass).
    title = WindowFollower(wine, build, [window["hwnd"], "--until", TITLE_CHECKING], seconds=deadline(20))
    start_check(probe, window)
    box = probe.dialog(NOTICE_TITLE, pid=pid, timeout_ms=30000)
    shown = box["tick"]
    assert box["text"] == "未接通升级服务器"
    began = next(line["tick"] for line in title.lines() if line.get("text") == TITLE_CHECKING)
    # The notice closes itself 3 s after it shows; a slow machine may take that long to get here.
    probe("answer", "--title", NOTICE_TITLE, "--button", "确定", "--timeout", 0, "--pid", pid, check=False)
    assert probe.one("wait-gone", box["hwnd"], "--timeout", 8000, check=False).get("gone")
    # The follower reads the title every 10 ms, the wait for the box every 20 ms: each may see its
    # moment a little after it came.
    assert CHECK_DEADLINE_MS - 250 <= shown - began <= CHECK_DEADLINE_MS + LATE_MS, shown - began
    assert wait_title(probe, window["hwnd"], "Ravkit", 4)
    assert probe.maybe("dialog", "--title", PROMPT_TITLE, "--pid", pid, "--timeout", 300) is None
    assert ravkit.alive()


def test_an_updater_file_held_by_another_program_is_never_started(start_ravkit, ravkit_dir, main_window, server,
                                                                  probe, wine, build):
    # An older Updater (here: a program that is not ours at all) sits in the Updater's place and
    # another program holds it, so it cannot be replaced. Accepting an update starts nothing,
    # says why, and the program keeps running.
    updater_file = ravkit_dir / "升级文件" / "update.exe"
    updater_file.parent.mkdir()
    updater_file.write_bytes(build.game_exe.read_bytes())
    holder = wine.start(build.probe_exe, ["hold", wine.winpath(updater_file), 120000])
    assert poll(lambda: "held" in holder.stdout(), 20, 0.1), holder.stdout()

    ravkit, window, box = accept_offer(start_ravkit, main_window, server, probe, ravkit_dir)
    pid = ravkit.winpid()
    assert box["text"] == UPDATER_NOT_REPLACED
    assert box["buttons"] == ["确定"] and box["icon"]
    probe.answer(NOTICE_TITLE, "确定", pid=pid)
    assert wait_title(probe, window["hwnd"], "Ravkit", 4)
    assert ravkit.alive(), "the program keeps running"
    names = [p["name"].lower() for p in wine.processes()]
    assert "update.exe" not in names and "game.exe" not in names, names
    holder.kill()
    assert updater_file.read_bytes() == build.game_exe.read_bytes()


@pytest.mark.parametrize("kind", ["link", "file"])
def test_an_updater_folder_that_is_a_link_or_a_file_is_never_written_through(start_ravkit, ravkit_dir, main_window,
                                                                              server, probe, wine, build, tmp_path,
                                                                              kind):
    # Whoever can write the program's folder can make "升级文件" a link to another folder, and a
    # file may stand under that name: the Updater is then neither written there nor started from
    # there, and the box says why.
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (elsewhere / "update.exe").write_bytes(b"another program's update.exe")
    if kind == "link":
        (ravkit_dir / "升级文件").symlink_to(elsewhere, target_is_directory=True)
    else:
        (ravkit_dir / "升级文件").write_bytes(b"a file of the user's")
    ravkit, window, box = accept_offer(start_ravkit, main_window, server, probe, ravkit_dir)
    assert box["text"] == UPDATER_FOLDER_NOT_OWN
    probe.answer(NOTICE_TITLE, "确定", pid=ravkit.winpid())
    assert wait_title(probe, window["hwnd"], "Ravkit", 4)
    assert ravkit.alive(), "the program keeps running"
    assert "update.exe" not in [p["name"].lower() for p in wine.processes()]
    assert sorted(p.name for p in elsewhere.iterdir()) == ["update.exe"]
    assert (elsewhere / "update.exe").read_bytes() == b"another program's update.exe"
    if kind == "file":
        assert (ravkit_dir / "升级文件").read_bytes() == b"a file of the user's"


def test_an_updater_the_system_cannot_start_is_named_and_ravkit_keeps_running(start_ravkit, main_window,
                                                                              server, probe, wine, build, tmp_path):
    # A Ravkit whose carried Updater is no program: what it writes out is its own, byte for byte,
    # and the system still refuses to start it, as it does a file a protection program blocks.
    variant = build.variant_exe("ravkit-bad-updater")
    assert variant.is_file(), f"{variant} is missing: build with -DRAVKIT_BUILD_E2E=ON"
    folder = tmp_path / "ravkit"
    folder.mkdir()
    (folder / "Ravkit.exe").write_bytes(variant.read_bytes())
    ravkit, window, box = accept_offer(start_ravkit, main_window, server, probe, folder)
    pid = ravkit.winpid()
    head, _, reason = box["text"].partition("原因：")
    assert head == "无法启动升级程序，本程序继续运行。\r\n", box["text"]
    assert reason.strip(), "the system's own words say why"
    assert box["icon"] and box["buttons"] == ["确定"]
    probe.answer(NOTICE_TITLE, "确定", pid=pid)
    assert wait_title(probe, window["hwnd"], "Ravkit", 4)
    assert ravkit.alive(), "the program keeps running"
    assert (folder / "升级文件" / "update.exe").read_bytes().startswith(b"This file stands where a program")
    # And it still works: the next check asks again.
    start_check(probe, window)
    probe.dialog(PROMPT_TITLE, pid=pid, timeout_ms=8000)
    probe.answer(PROMPT_TITLE, "取消", pid=pid)
    assert wait_title(probe, window["hwnd"], "Ravkit", 4)

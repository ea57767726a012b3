"""Start-up and end of the program: the single-instance guard, the first moments of the window, what
the executable carries, and the binding table with its fatal error report (platform_check.exe)."""
from __future__ import annotations

import json

import pytest

from harness import SLOW, deadline
from harness.messages import TIMER_IDS
from harness.timing import assert_on_beat, check_period
from harness.follow import WindowFollower


NOTICE_TITLE = "提示信息"
NOTICE_TEXT = "程序已运行，请确定！"
ERROR_TITLE = "错误"
MAIN_CLASS = "RavkitMainWindow"
STATUS_ID = 106
NOT_RUNNING = "红警2共和国之辉未运行"
# How late the watch's first tick may come on a busy machine (the window's own start-up included).
FIRST_TICK_LATE_MS = 900 * SLOW


def visible_main_windows(probe, pid: int) -> list[dict]:
    return probe("windows", "--class", MAIN_CLASS, "--pid", pid)


def notices(probe, pid: int) -> list[dict]:
    return probe("windows", "--class", "#32770", "--pid", pid)


# -- single instance

def test_a_second_copy_of_the_same_exe_says_so_and_ends_with_0(ravkit_dir, start_ravkit, main_window, probe):
    first = start_ravkit(ravkit_dir)
    window = main_window(first)
    second = start_ravkit(ravkit_dir)
    pid = second.winpid()
    box = probe.dialog(NOTICE_TITLE, pid=pid, timeout_ms=10000)
    assert box["text"] == NOTICE_TEXT
    assert box["buttons"] == ["确定"]
    assert box["icon"] is True and box["icon_kind"] == "information"
    assert box["owner"] == 0, "no owner window"
    # The second copy's window exists (the guard runs once it is created) and, as the box is
    # task-modal, is disabled while the box is open; it is never shown.
    own = probe("windows", "--class", MAIN_CLASS, "--pid", pid, "--hidden")
    assert len(own) == 1 and not own[0]["enabled"] and not own[0]["visible"]
    probe.answer(NOTICE_TITLE, "确定", pid=pid)
    assert second.wait(10) == 0
    # The first copy noticed nothing.
    assert first.alive()
    after = probe.one("window", window["hwnd"])
    assert after["visible"] and after["title"] == "Ravkit" and after["rect"] == window["rect"]
    assert notices(probe, first.winpid()) == []


def test_two_copies_under_different_file_names_run_side_by_side(ravkit_dir, copy_ravkit, start_ravkit,
                                                                main_window, probe):
    copy_ravkit(ravkit_dir, "RavkitTwo.exe")
    first = start_ravkit(ravkit_dir, "Ravkit.exe")
    main_window(first)
    second = start_ravkit(ravkit_dir, "RavkitTwo.exe")
    main_window(second)
    assert first.alive() and second.alive()
    assert notices(probe, first.winpid()) == [] and notices(probe, second.winpid()) == []


def test_the_same_file_name_in_different_folders_excludes_each_other(tmp_path, copy_ravkit, start_ravkit,
                                                                    main_window, probe):
    one = copy_ravkit(tmp_path / "one")
    two = copy_ravkit(tmp_path / "two")
    first = start_ravkit(one)
    main_window(first)
    second = start_ravkit(two)
    pid = second.winpid()
    assert probe.dialog(NOTICE_TITLE, pid=pid, timeout_ms=10000)["text"] == NOTICE_TEXT
    assert visible_main_windows(probe, pid) == []
    probe.answer(NOTICE_TITLE, "确定", pid=pid)
    assert second.wait(10) == 0
    assert first.alive()


def test_after_the_first_has_ended_a_new_one_starts_normally(ravkit_dir, start_ravkit, main_window, probe):
    first = start_ravkit(ravkit_dir)
    window = main_window(first)
    probe("close", window["hwnd"])
    assert first.wait(10) == 0
    again = start_ravkit(ravkit_dir)
    assert main_window(again)["visible"]
    assert notices(probe, again.winpid()) == []


# -- the first moments

@pytest.mark.timing("watch")
def test_status_label_is_empty_before_the_first_watch_tick_and_version_is_shown(ravkit_dir, start_ravkit, main_window,
                                                                               wine, build, probe):
    """With no game running the status line stays empty until the watch timer's first tick, 2 s
    after the window was made, and then says the game is not running. A follower started before
    the program waits for its window inside Wine and records the status control's every text from
    the window's creation on, so a slow machine cannot hide the empty line."""
    assert not [p for p in wine.processes() if p["name"].lower() == "game.exe"]
    follower = WindowFollower(wine, build, ["--class", MAIN_CLASS, "--hidden", "--control", STATUS_ID], seconds=8)
    process = start_ravkit(ravkit_dir)
    window = main_window(process)
    readings = follower.lines()
    texts = [r["text"] for r in readings if r.get("shown")]
    assert texts[:2] == ["", NOT_RUNNING], readings
    # Its first change came at the watch's first tick, 2 s after the window was made: the
    # follower, looking for hidden windows too, found it at most a little after that (the lower
    # bound allows half a second), and a busy machine may hand the tick over later.
    changed = next(r["t"] for r in readings if r.get("text") == NOT_RUNNING)
    if not 2000 - 500 <= changed <= 2000 + FIRST_TICK_LATE_MS:
        check_period(f"the first watch tick came at {changed} ms, not at 2000: {readings}")
    labels = [c["text"] for c in probe.controls(window["hwnd"]) if c["class"] == "Static"]
    assert "版本号：3.2" in labels
    probe("close", window["hwnd"])
    assert process.wait(10) == 0


@pytest.mark.timing("watch")
def test_the_watch_ticks_every_2000ms(start_ravkit, ravkit_dir, main_window, messages):
    """The watch's period itself, not only its first tick: its timer messages as Ravkit's thread
    takes them, on the system's clock inside Wine, laid on a 2000 ms beat and counted against the
    time they span."""
    window = main_window(start_ravkit(ravkit_dir))
    recorder = messages(window)
    ticks = recorder.wait_handled("timer", TIMER_IDS["watch"], count=5, timeout=deadline(20))
    assert_on_beat(ticks, 2000, FIRST_TICK_LATE_MS)


# -- what the executable carries

# -- the binding table and CallByAddress, through Ravkit's own code

def run_check(wine, build, *args) -> tuple[int, list[dict]]:
    process = wine.start(build.helper_exe("platform_check"), args)
    code = process.wait(30)
    return code, [json.loads(line) for line in process.stdout().splitlines() if line.startswith("{")]


def test_rows_are_bound_lazily_and_rows_2_and_3_return_their_first_argument(wine, build):
    code, lines = run_check(wine, build, "lazy")
    assert code == 0
    by_key = {next(iter(line)): line for line in lines}
    assert by_key["bound_before"]["bound_before"] == []
    row6 = [l for l in lines if l.get("row") == 6][0]
    assert row6["result"] == 0, "no such event"
    for row in (2, 3):
        line = [l for l in lines if l.get("row") == row][0]
        assert line["result"] == line["argument"] != 0
    assert [l for l in lines if l.get("row") == 3][0]["value"] == 1234, "a length of 0 copies nothing"
    assert by_key["bound_after"]["bound_after"] == [2, 3, 6], "rows never called stay unbound"
    bindings = {l["binding"]: l for l in lines if "binding" in l}
    assert bindings[6]["library"] == "" and bindings[6]["module"].lower().endswith("\\kernel32.dll")
    assert bindings[7]["library"] == "Kernel32.dll" and bindings[7]["module"].lower().endswith("\\kernel32.dll")


def test_the_programs_own_path_and_its_program_up_signal_go_through_the_binding_table(wine, build):
    code, lines = run_check(wine, build, "routes")
    assert code == 0
    before, path, up = lines
    assert before["bound_before"] == []
    folder = wine.winpath(build.helper_exe("platform_check").parent)
    assert path["folder"].rstrip("\\").lower() == folder.rstrip("\\").lower()
    assert path["bound"] == [], "the own path is read wide: no row converts it"
    assert up["said"] is True, "the install's event was not signalled"
    assert up["bound_after"] == [6], "the program-up event is opened by the OpenEventW row"


@pytest.mark.parametrize("text, value", [
    ("0x1A2B", 0x1A2B),
    ("A1E0C4", 0xA1E0C4),   # the game's record pointer, as the locks name it
    ("24C", 0x24C),         # without "0x": the program puts it in front
    ("123", 0x123),
    ("zz", 0),              # no digits
])
def test_the_programs_hex_conversion_calls_strtointexa_through_the_rows_and_call_by_address(wine, build, text,
                                                                                              value):
    code, lines = run_check(wine, build, "strtoint", text)
    assert code == 0
    (line,) = lines
    assert line["text"] == text and line["value"] == value
    # Found by LoadLibraryA and GetProcAddress (rows 0 and 1), its arguments' addresses handed back
    # by rows 2 and 3, and called by CallByAddress through CallWindowProcW (row 4): all bound at
    # this first conversion, no other row.
    assert line["bound_before"] == [] and line["bound_after"] == [0, 1, 2, 3, 4]


@pytest.mark.parametrize("command, text", [
    ("missing", "运行时出错!\r\n\r\n错误信息：无法找到指定DLL库文件“user32.dll”中的输出命令“NoSuchExport”\r\n"),
    ("missing-nolib", "运行时出错!\r\n\r\n错误信息：无法找到指定DLL库文件中的输出命令“NoSuchExport”\r\n"),
    ("stack", "运行时出错!\r\n\r\n错误代码：6\r\n\r\n错误信息：调用DLL命令后发现堆栈错误\r\n"),
    ("stack-row", "运行时出错!\r\n\r\n错误代码：6\r\n\r\n错误信息：调用DLL命令后发现堆栈错误\r\n"),
])
def test_fatal_error_report_and_exit_code_minus_1(wine, build, probe, command, text):
    process = wine.start(build.helper_exe("platform_check"), [command])
    pid = process.winpid()
    box = probe.dialog(ERROR_TITLE, pid=pid, timeout_ms=10000)
    assert box["text"] == text
    assert box["buttons"] == ["确定"]
    assert box["icon"] is True and box["icon_kind"] == "error"
    assert box["owner"] == 0
    probe.answer(ERROR_TITLE, "确定", pid=pid)
    assert process.wait(10) == -1
    printed = process.stdout()
    assert "calling" in printed and "returned" not in printed, "the program ended inside the call"


def test_a_fatal_report_that_itself_fails_ends_the_process_at_once(wine, build):
    code, lines = run_check(wine, build, "report-fails")
    assert lines == [{"reporting": "first"}], "the report ran once, never for its own failure"
    assert code == -1


# -- the runtime's pieces the programs carry their own of (src/platform/LeanRuntime.cpp)

def test_a_static_reached_by_two_threads_at_once_is_made_once(wine, build):
    code, lines = run_check(wine, build, "static-race")
    assert code == 0
    assert lines == [{"makings": 1, "here": 1, "thread": 1}]


@pytest.mark.parametrize("command, started", [
    ("static-again", {"making": True}),    # a static whose making reaches itself
    ("new-too-much", {"asking": True}),    # more memory than there is
])
def test_what_the_runtime_cannot_do_ends_the_program_as_abort_does(wine, build, command, started):
    code, lines = run_check(wine, build, command)
    assert code == 3, "abort's exit code"
    assert lines == [started], "nothing after the failing step ran"

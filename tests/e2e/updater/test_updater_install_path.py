"""The Updater's good path under Wine: its window and row, the install, the command line and the
program folder (the real update.exe against a real HTTP server on 127.0.0.1)."""
from __future__ import annotations

import hashlib
import os
import re
import shutil
import time

import pytest

from harness import deadline, poll
from harness.wine import NATIVE_LIBRARIES_FIRST
from harness.updater import (
    LOG_DATA, LOG_ENDED, LOG_ID, LOG_STARTED, OK_BUTTON, OperationFollower, ROW_NAME, ROW_OPERATION,
    FILE_ATTRIBUTE_READONLY, ROW_PROGRESS, ROW_SEPARATOR, ROW_SIZE, ROW_SPEED, TITLE, WINDOW_TITLE, archive_file,
    assert_installed, close_and_cancel, good_entries, in_order, items, make_program_folder,
    make_zip, read_only, restarted_program, serve_signed, sign, sign_with_tool, size_text, start_updater,
    updater_window,
    window_state
)


def test_good_signed_archive_is_shown_installed_and_the_program_restarted(wine, probe, build, program, http,
                                                                           private_key, tmp_path):
    entries = good_entries(build)
    archive = tmp_path / "update.zip"
    archive.write_bytes(make_zip(entries))
    data = archive.read_bytes()
    # Slow enough to watch: a pause before the body, then pieces over about 15 s (a reading of the
    # window takes seconds on a busy machine, and a bar of a few seconds fell between two of them);
    # the signature answers late so that the end of the download can be seen before the install.
    http.serve("/update.zip", data, delay_body=2.5, chunk=16 * 1024, chunk_delay=0.45)
    # Signed by the publisher's tool itself: what it writes is what the Updater installs.
    http.serve("/update.zip.sig", sign_with_tool(archive, private_key), delay_headers=3.0)
    # Left by an earlier update: the unpack folder is emptied first, so it is never copied again.
    program.unpack_folder.mkdir()
    (program.unpack_folder / "stale.txt").write_bytes(b"from an earlier update")
    # A read-only file (as every file copied from a disc is) is replaced like any other.
    read_only(program.root / "readme.txt")
    assert probe.one("attributes", wine.winpath(program.root / "readme.txt"))["attributes"] & FILE_ATTRIBUTE_READONLY

    follower = OperationFollower(wine, build)
    process = start_updater(wine, program, items(http.url("/update.zip")))
    window = updater_window(probe, process)
    updater_pid = process.winpid()
    assert window["rect"][2:] == [538, 222]
    assert window["rect"][:2] == [(1024 - 538) // 2, (768 - 222) // 2]

    # Read here as a user sees the window; a state this reading comes too late for (the start lasts
    # the server's pause of 2.5 s, the end until the signature answers) is seen by the follower.
    seen = {"progress": False, "ended": False}
    speeds = []
    mixed = 0  # readings in a row with both the bar and the operation text shown
    last_log = ""
    until = time.monotonic() + deadline(60)
    while process.alive() and time.monotonic() < until and not seen["ended"]:
        state = window_state(probe, window["hwnd"])
        if not state or ROW_OPERATION not in state:
            continue
        operation, progress, speed = state[ROW_OPERATION], state[ROW_PROGRESS], state[ROW_SPEED]
        log = last_log = state[LOG_ID]["text"]
        # The controls are read one after the other, not at one instant: a reading taken while the
        # window switches from the text to the bar can see both. Seen twice in a row, it shows both.
        mixed = mixed + 1 if progress["visible"] and operation["visible"] else 0
        assert mixed < 2, state
        if mixed:
            continue
        if operation["visible"] and operation["text"] == "下载开始":
            # The window writes the name and the size before the operation's text, but a reading
            # may have taken them before it wrote them: a reading begun after the text was seen
            # must hold them.
            after = window_state(probe, window["hwnd"])
            assert after is not None, "the window stays through the download"
            assert after[ROW_NAME]["text"] == TITLE
            assert after[ROW_SIZE]["text"] == size_text(len(data))
            assert not progress["visible"]
            assert log.startswith("执行下载任务1" + LOG_STARTED)
        if progress["visible"] and speed["text"]:
            # As at the start, the first time: the name and the size on a reading begun after the
            # bar was seen (unless the window has gone since); from then on they were written
            # before the reading began.
            row = state if seen["progress"] else (window_state(probe, window["hwnd"]) or state)
            assert row[ROW_NAME]["text"] == TITLE
            assert row[ROW_SIZE]["text"] == size_text(len(data))
            seen["progress"] = True
            speeds.append(speed["text"])
            assert LOG_DATA in log
        if operation["visible"] and operation["text"] == "下载结束":
            seen["ended"] = True
            assert not progress["visible"] and speed["text"] == ""
            assert log.endswith(LOG_ENDED)
    assert seen["progress"], (seen, speeds)
    assert all(re.fullmatch(r"\d+\.\d\dKB/s", s) for s in speeds), speeds
    assert last_log.startswith("执行下载任务1" + LOG_STARTED), last_log

    assert process.wait(deadline(30 + 30)) == 0
    operation = follower.shown()
    # The start lasts the server's pause of 2.5 s. On a busy machine Wine's window thread can take
    # the start and the first data at one go, and the start is then never on screen (seen: the
    # follower saw only the bar and the end). Where the body never comes, the row-template scenario
    # shows the start for sure; here it must come before the bar whenever it is shown.
    expected = ["下载开始", None, "下载结束"] if "下载开始" in operation else [None, "下载结束"]
    assert in_order(operation, expected), operation
    restarted_program(wine, probe, updater_pid)
    assert_installed(program, entries)
    assert not (program.root / "stale.txt").exists()

    paths = [r.path for r in http.requests]
    assert paths == ["/update.zip", "/update.zip.sig"]
    first = http.requests[0]
    assert first.header("range") is None
    assert first.header("pragma") == "no-cache"


def test_new_folders_holding_only_folders_install_completely(wine, probe, program, http, private_key, tmp_path):
    # Folders the program folder does not have yet: one that holds only a folder, three levels of
    # them, a dot folder (made, left empty) and a dot file. Every folder is made before what it holds.
    entries = {
        "new-file.txt": b"a new file",
        "assets/deep/x.bin": os.urandom(50_000),
        "levels/one/two/three.map": b"three new levels",
        "levels/one/two/four/": None,
        ".cfg/hidden.txt": b"a dot folder is made, not filled",
        ".dotfile": b"dot files are copied like any other",
    }
    archive = archive_file(tmp_path, entries)
    serve_signed(http, archive, private_key)
    before = program.fingerprint()
    process = start_updater(wine, program, items(http.url("/u.zip")))
    updater_pid = process.winpid()
    assert process.wait(deadline(40 + 30)) == 0
    restarted_program(wine, probe, updater_pid)
    after = program.fingerprint()
    added = {name: after[name] for name in after if name not in before}
    expected = {
        "new-file.txt": hashlib.sha256(b"a new file").hexdigest(),
        "assets": "<folder>", "assets/deep": "<folder>",
        "assets/deep/x.bin": hashlib.sha256(entries["assets/deep/x.bin"]).hexdigest(),
        "levels": "<folder>", "levels/one": "<folder>", "levels/one/two": "<folder>",
        "levels/one/two/three.map": hashlib.sha256(b"three new levels").hexdigest(),
        "levels/one/two/four": "<folder>",
        ".cfg": "<folder>",
        ".dotfile": hashlib.sha256(entries[".dotfile"]).hexdigest(),
    }
    assert added == expected
    assert {name: after[name] for name in before} == before, "files the archive does not hold stay"
    assert not program.backup_folder.exists()


def test_the_row_is_copied_from_the_hidden_templates(wine, probe, program, http, private_key, tmp_path):
    archive = tmp_path / "u.zip"
    archive.write_bytes(make_zip({"a.txt": b"a"}))
    # Stays at "下载开始" far longer than the scenario takes, even on a slow, busy machine.
    http.serve("/u.zip", archive.read_bytes(), delay_body=120)
    process = start_updater(wine, program, items(http.url("/u.zip")))
    window = updater_window(probe, process)
    def started():
        state = window_state(probe, window["hwnd"])
        cell = state.get(ROW_OPERATION, {}) if state else {}
        return state if cell.get("visible") and cell.get("text") == "下载开始" else None
    state = poll(started, 15, 0.3)
    assert state, f"no task row showing the start: {window_state(probe, window['hwnd'])}"
    templates = {108: ROW_NAME, 109: ROW_SIZE, 110: ROW_PROGRESS, 111: ROW_SPEED, 112: ROW_OPERATION}
    for template, copy in templates.items():
        assert not state[template]["visible"]
        assert state[copy]["class"] == state[template]["class"]
        assert state[copy]["rect"] == state[template]["rect"]
    assert not state[113]["visible"] and state[ROW_SEPARATOR]["visible"]
    assert state[ROW_SEPARATOR]["rect"][1] == state[ROW_NAME]["rect"][1] + state[ROW_NAME]["rect"][3] + 2
    headers = [state[i]["text"] for i in range(103, 108)]
    assert headers == ["任务名称", "任务大小", "下载进度", "下载速度", "相关操作"]
    assert state[114]["text"] == "反馈" and not state[114]["visible"]
    assert state[LOG_ID]["class"].lower() == "edit"
    close_and_cancel(probe, process, window["hwnd"])


# One line per item the Updater checks, through Wine's real command line: the Chinese token in the
# code page, item 5 that is no plain file name (the program is then started by its own name), item 2
# that is no http address. Every other line of each rule is tested without Windows
# (tests/unit/updater_logic_test.cpp, CommandLineAccepted).
@pytest.mark.parametrize("args", [
    pytest.param(items("http://127.0.0.1:9/u.zip", token="调用凭芝"), id="token-one-byte-changed"),
    pytest.param(items("http://127.0.0.1:9/u.zip", program_name="..\\evil.exe"), id="program-outside"),
    pytest.param(items("file:///C:/u.zip"), id="address-file"),
])
def test_a_bad_command_line_is_refused_and_the_program_started_again(wine, probe, program, http, args):
    args = [a.replace("http://127.0.0.1:9", f"http://127.0.0.1:{http.port}") for a in args]
    process = start_updater(wine, program, args)
    box = probe.dialog("信息：", pid=process.winpid(), timeout_ms=15000)
    assert box["text"] == "程序调用参数错误！"
    assert box["icon"]
    assert box["buttons"] == [OK_BUTTON]
    assert probe.maybe("find-window", "--title", WINDOW_TITLE, "--pid", process.winpid(), "--timeout", 0) is None
    updater_pid = process.winpid()
    probe.answer("信息：", OK_BUTTON, pid=updater_pid)
    assert process.wait(deadline(15 + 30)) == 0
    # The program that started the Updater has ended: it is started again, by its own name where
    # item 5 is no plain file name.
    restarted_program(wine, probe, updater_pid)
    assert http.requests == []
    assert not (program.root / "升级文件" / "升级文件").exists()


def test_a_quoted_url_with_spaces_is_one_item(wine, probe, program, http, private_key, tmp_path):
    archive = tmp_path / "u.zip"
    archive.write_bytes(make_zip({"readme.txt": b"from a folder with spaces\n"}))
    http.serve("/new files/u.zip", archive.read_bytes())
    http.serve("/new files/u.zip.sig", sign(archive, private_key))
    # Wine quotes an argument that holds a space: the Updater sees "http://.../new files/u.zip".
    process = start_updater(wine, program, items(http.url("/new files/u.zip")))
    updater_pid = process.winpid()
    assert process.wait(deadline(30 + 30)) == 0
    restarted_program(wine, probe, updater_pid)
    assert (program.root / "readme.txt").read_bytes() == b"from a folder with spaces\n"
    assert [r.path for r in http.requests] == ["/new files/u.zip", "/new files/u.zip.sig"]


def test_the_updater_loads_no_library_from_its_folder(wine, probe, build, program, http, private_key, tmp_path):
    # A DLL in the place of each library the Updater uses, beside it, notes every process that
    # loads it: the download (WinINet), the window (MSIMG32, and UxTheme with the MSIMG32 it asks
    # for when the themed controls first paint), the signature (bcrypt, CRYPT32).
    for name in ["WININET.dll", "MSIMG32.dll", "UxTheme.dll", "bcrypt.dll", "CRYPT32.dll", "Kernel32.dll"]:
        shutil.copy(build.e2e_dir / "planted.dll", program.updater.parent / name)
    archive = archive_file(tmp_path, {"readme.txt": b"new readme\n"})
    serve_signed(http, archive, private_key)
    process = wine.start(program.updater, items(http.url("/u.zip")), cwd=program.root, env=NATIVE_LIBRARIES_FIRST)
    updater_pid = process.winpid()
    assert process.wait(deadline(60 + 30)) == 0
    restarted_program(wine, probe, updater_pid)
    assert (program.root / "readme.txt").read_bytes() == b"new readme\n", "installed"
    marker = program.updater.parent / "planted-loaded.txt"
    assert not marker.exists(), marker.read_text("utf-16-le", errors="replace") if marker.exists() else ""


def test_a_program_folder_with_spaces_works_when_quoted(wine, probe, build, http, private_key, tmp_path):
    program = make_program_folder(build, tmp_path / "My Games" / "红警 Ravkit")
    archive = tmp_path / "u.zip"
    archive.write_bytes(make_zip({"data/new.dat": b"new"}))
    serve_signed(http, archive, private_key)
    process = start_updater(wine, program, items(http.url("/u.zip")))
    updater_pid = process.winpid()
    assert process.wait(deadline(30 + 30)) == 0
    restarted_program(wine, probe, updater_pid)
    assert (program.root / "data" / "new.dat").read_bytes() == b"new"


def test_a_program_folder_longer_than_260_gbk_bytes_is_updated_in_place(wine, probe, build, http, private_key,
                                                                         tmp_path):
    # About 140 Chinese characters: fewer than 260 characters, more than 260 bytes in GBK. A path
    # read into a 260-byte buffer would be cut to an ancestor, and the install would land there.
    root = tmp_path / ("红警" * 35) / ("共和国之辉" * 14)
    program = make_program_folder(build, root)
    assert len(str(program.root).encode("gbk")) > 260
    archive = tmp_path / "u.zip"
    archive.write_bytes(make_zip({"data/new.dat": b"new", "readme.txt": b"new readme\n"}))
    serve_signed(http, archive, private_key)
    process = start_updater(wine, program, items(http.url("/u.zip")))
    updater_pid = process.winpid()
    assert process.wait(deadline(30 + 30)) == 0
    restarted_program(wine, probe, updater_pid)
    assert (program.root / "data" / "new.dat").read_bytes() == b"new"
    assert (program.root / "readme.txt").read_bytes() == b"new readme\n"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["u.zip", "红警" * 35], "nothing above it"
    assert [p.name for p in root.parent.iterdir()] == [root.name]

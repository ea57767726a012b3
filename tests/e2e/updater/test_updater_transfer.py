"""The Updater's download and release statement under Wine: resuming, size limits, data notices,
closing while it runs, redirects, the statement's deadline."""
from __future__ import annotations

import os
import re
import threading
import time

import pytest

from harness import deadline, poll
from harness.updater import (
    CANCEL_BUTTON, LOG_DATA, LOG_ENDED, LOG_ID, LOG_STARTED, OK_BUTTON, ROW_SPEED,
    SIGNATURE_REFUSED, WINDOW_TITLE, archive_file, close_and_cancel, failed_download,
    items, log_text, make_program_folder, make_zip, no_program_started, restarted_program, sign, start_updater,
    updater_window, wait_for_log, window_state
)


@pytest.mark.parametrize("behaviour", [
    pytest.param({"drop_after": 150_000, "drop_times": 1}, id="dropped-once-resumed"),
    pytest.param({"drop_after": 150_000, "drop_times": 1, "drop_reset": True}, id="reset-once-resumed"),
    pytest.param({"drop_after": 150_000, "drop_times": 1, "ranges": False}, id="dropped-once-no-ranges"),
    pytest.param({"no_length": True}, id="no-content-length"),
])
def test_a_download_that_needs_a_second_try_installs_the_whole_archive(wine, probe, program, http, private_key,
                                                                       tmp_path, behaviour):
    payload = os.urandom(500_000)
    archive = tmp_path / "u.zip"
    archive.write_bytes(make_zip({"data/big.bin": payload}))
    http.serve("/u.zip", archive.read_bytes(), **behaviour)
    http.serve("/u.zip.sig", sign(archive, private_key))
    process = start_updater(wine, program, items(http.url("/u.zip")))
    updater_pid = process.winpid()
    assert process.wait(deadline(40 + 30)) == 0
    restarted_program(wine, probe, updater_pid)
    assert (program.root / "data" / "big.bin").read_bytes() == payload
    downloads = http.requests_for("/u.zip")
    if "drop_after" in behaviour:
        assert len(downloads) == 2
        assert downloads[0].header("range") is None
        resumed_from = downloads[1].header("range")
        # A reset may throw away bytes still in flight, so that nothing was kept to resume from.
        if not behaviour.get("drop_reset"):
            assert resumed_from is not None
        if resumed_from is not None:
            offset = int(re.fullmatch(r"bytes=(\d+)-", resumed_from).group(1))
            assert 0 < offset <= 150_000


def test_closing_during_a_download_asks_ok_goes_on_and_cancel_stops(wine, probe, program, http, private_key,
                                                                    tmp_path):
    # About 60 s of download at 32 KB/s: still running when the scenario cancels it, even when each
    # step is slow on a busy machine.
    archive = archive_file(tmp_path, {"big.bin": os.urandom(2_000_000)})
    http.serve("/u.zip", archive.read_bytes(), chunk=16 * 1024, chunk_delay=0.5)
    http.serve("/u.zip.sig", sign(archive, private_key))
    before = program.fingerprint()
    process = start_updater(wine, program, items(http.url("/u.zip")))
    window = updater_window(probe, process)
    pid = process.winpid()
    wait_for_log(probe, window["hwnd"], LOG_DATA)

    probe("key", 27, "--hwnd", window["hwnd"])  # Esc asks to close, like the close button
    box = probe.dialog("提示信息", pid=pid, timeout_ms=10000)
    assert box["text"] == "请等待下载完成..."
    assert box["icon"] and box["buttons"] == [OK_BUTTON, CANCEL_BUTTON]
    assert not probe.window(WINDOW_TITLE, pid=pid)["enabled"], "the question is task-modal"
    probe.answer("提示信息", OK_BUTTON, pid=pid)
    count = log_text(probe, window["hwnd"]).count(LOG_DATA)
    assert poll(lambda: log_text(probe, window["hwnd"]).count(LOG_DATA) > count, 10, 0.5), "the download went on"
    assert process.alive()

    close_and_cancel(probe, process, window["hwnd"])
    assert no_program_started(wine)
    assert program.fingerprint() == before
    assert len(http.requests_for("/u.zip.sig")) == 0


def test_a_redirect_collects_no_cookie(wine, probe, program, http, private_key, tmp_path):
    # Both the archive and its statement are answered with a redirect that sets a cookie: the
    # Updater follows it, and no request carries the cookie back.
    archive = archive_file(tmp_path, {"readme.txt": b"through a redirect"})
    cookie = {"Set-Cookie": "session=collected; Path=/; Max-Age=86400"}
    http.serve("/u.zip", status=302, headers={"Location": http.url("/moved/u.zip"), **cookie})
    http.serve("/u.zip.sig", status=302, headers={"Location": http.url("/moved/u.zip.sig"), **cookie})
    http.serve("/moved/u.zip", archive.read_bytes(), headers=cookie)
    http.serve("/moved/u.zip.sig", sign(archive, private_key), headers=cookie)
    process = start_updater(wine, program, items(http.url("/u.zip")))
    updater_pid = process.winpid()
    assert process.wait(deadline(40 + 30)) == 0
    restarted_program(wine, probe, updater_pid)
    assert (program.root / "readme.txt").read_bytes() == b"through a redirect"
    assert [r.path for r in http.requests] == ["/u.zip", "/moved/u.zip", "/u.zip.sig", "/moved/u.zip.sig"]
    assert all(r.header("cookie") is None and r.header("authorization") is None for r in http.requests)


def test_a_statement_that_trickles_in_is_given_up_after_its_deadline(wine, probe, program, http, private_key,
                                                                    tmp_path):
    # A byte of the statement every 3 s keeps every single read within its time-out, so only a
    # deadline for the whole fetch ends it (about 20 s); before, it would have taken over 10 minutes.
    archive = archive_file(tmp_path, {"readme.txt": b"behind a slow statement"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key), chunk=1, chunk_delay=3)
    before = program.fingerprint()
    process = start_updater(wine, program, items(http.url("/u.zip")))
    updater_pid = process.winpid()
    box = poll(lambda: probe.maybe("dialog", "--title", "提示信息", "--pid", updater_pid, "--timeout", 5000), 150, 0.5)
    assert box, "the Updater still waits for the statement"
    assert box["text"] == SIGNATURE_REFUSED
    probe.answer("提示信息", OK_BUTTON, pid=updater_pid)
    assert process.wait(deadline(20 + 30)) == 0
    restarted_program(wine, probe, updater_pid)
    assert program.fingerprint() == before


def test_no_other_program_can_write_the_archive_between_its_download_and_its_unpacking(wine, probe, program,
                                                                                       http, private_key, tmp_path):
    # The archive's SHA-256 is made as it arrives; what is unpacked must be what was hashed. While
    # the statement is held back, the downloaded file is there, and no program can open it to
    # write; the statement is then let go (within its 20 s deadline) and the archive installs.
    archive = archive_file(tmp_path, {"readme.txt": b"hashed as it came"})
    statement_held = threading.Event()
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key), hold=statement_held)
    process = start_updater(wine, program, items(http.url("/u.zip")))
    updater_pid = process.winpid()
    window = updater_window(probe, process)
    wait_for_log(probe, window["hwnd"], LOG_ENDED)
    assert poll(lambda: http.requests_for("/u.zip.sig"), 30, 0.2), "the statement was never asked for"
    (refused,) = probe("open-for-writing", wine.winpath(program.download_file), check=False)
    statement_held.set()
    assert refused == {"error": "cannot-open", "detail": "32"}, "ERROR_SHARING_VIOLATION: a writer is kept out"
    assert process.wait(deadline(40 + 30)) == 0
    restarted_program(wine, probe, updater_pid)
    assert (program.root / "readme.txt").read_bytes() == b"hashed as it came"


def test_closing_the_window_while_the_statement_is_fetched_cancels_the_update(wine, probe, program, http,
                                                                             private_key, tmp_path):
    # After the download has ended the window closes without a question; closed while the
    # statement is still on its way, nothing is installed and nothing is started, even though the
    # statement that arrives later is good.
    archive = archive_file(tmp_path, {"readme.txt": b"never installed"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key), chunk=16, chunk_delay=1)
    before = program.fingerprint()
    process = start_updater(wine, program, items(http.url("/u.zip")))
    window = updater_window(probe, process)
    wait_for_log(probe, window["hwnd"], LOG_ENDED)
    assert poll(lambda: http.requests_for("/u.zip.sig"), 30, 0.2), "the statement was never asked for"
    probe("close", window["hwnd"])
    assert process.wait(deadline(30 + 30)) == 0
    assert no_program_started(wine)
    assert program.fingerprint() == before
    assert not (program.root / "升级文件" / "e_backup").exists()


@pytest.mark.parametrize("how", ["announced", "streamed"])
def test_a_download_beyond_the_size_limit_ends_and_leaves_nothing(wine, probe, build, http, private_key,
                                                                  tmp_path, how):
    # The build's limit (RAVKIT_UPDATE_MAX_MB): a longer announced length is refused before a byte
    # is written. A body without a length that grows past the limit is stopped and its file
    # deleted; that runs against the same Updater built with a limit of a few MiB, so the body
    # that passes it is small.
    if how == "announced":
        updater = None
        limit = int(build.setting("RAVKIT_UPDATE_MAX_MB")) << 20
        http.serve("/u.zip", os.urandom(100_000), no_length=True, headers={"Content-Length": str(limit + 1)})
    else:
        updater = build.root / "updater" / "update_small_limit.exe"
        limit = int(build.setting("RAVKIT_E2E_SMALL_MAX_MB")) << 20
        http.serve("/u.zip", bytes(limit + (1 << 20)), no_length=True)
    program = make_program_folder(build, tmp_path / "游戏", updater=updater)
    before = program.fingerprint()
    process = start_updater(wine, program, items(http.url("/u.zip")))
    failed_download(wine, probe, program, process)
    assert not program.download_file.exists(), "nothing of it stays on the disk"
    assert len(http.requests_for("/u.zip")) == 1, "refused at once, not tried again"
    assert len(http.requests_for("/u.zip.sig")) == 0
    assert program.fingerprint() == before


@pytest.mark.timing("transfer")
def test_a_slow_line_shows_data_about_every_second_at_its_own_speed(wine, probe, program, http, private_key,
                                                                    tmp_path):
    # 20 KB/s: 2048 bytes every 0.1 s. The row shows a speed within a few seconds of the start, and
    # each reading is what arrived since the one before, near 20.48KB/s, not a buffer's worth. The
    # archive takes about 100 s, so the download still runs when the scenario closes the window,
    # however slowly the readings came (at 400 KB, a busy machine once saw it end and install first).
    archive = archive_file(tmp_path, {"big.bin": os.urandom(2_000_000)})
    http.serve("/u.zip", archive.read_bytes(), chunk=2048, chunk_delay=0.1)
    http.serve("/u.zip.sig", sign(archive, private_key))
    process = start_updater(wine, program, items(http.url("/u.zip")))
    window = updater_window(probe, process)
    wait_for_log(probe, window["hwnd"], LOG_STARTED)
    started = time.monotonic()

    speeds: list[float] = []
    first_at = None
    notices_at_first = 0
    while time.monotonic() - started < 9:
        state = window_state(probe, window["hwnd"])
        if state and ROW_SPEED in state and state[ROW_SPEED]["text"]:
            speeds.append(float(state[ROW_SPEED]["text"].removesuffix("KB/s")))
            if first_at is None:
                first_at = time.monotonic() - started
                notices_at_first = state[LOG_ID]["text"].count(LOG_DATA)
        time.sleep(0.2)
    notices = log_text(probe, window["hwnd"]).count(LOG_DATA) - notices_at_first
    assert first_at is not None and first_at < 4, f"no speed shown within 4 s of the start: {speeds}"
    # A data notice about every second from then on (each one writes a log line).
    assert notices >= (9 - first_at) * 0.6, f"{notices} data notices in {9 - first_at:.1f} s"
    # The line gives 20.48 KB a second; a reading taken a little early or late differs somewhat.
    assert all(5 <= v <= 45 for v in speeds), speeds
    close_and_cancel(probe, process, window["hwnd"])

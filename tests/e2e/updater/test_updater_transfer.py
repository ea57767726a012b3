"""The Updater's download and release statement under Wine: resuming, size limits, data notices,
closing while it runs, redirects, the statement's deadline."""
from __future__ import annotations

import os
import re
import threading
import time
from statistics import median

import pytest

from harness import deadline, poll
from harness.follow import WindowFollower
from harness.updater import (
    CANCEL_BUTTON, LOG_DATA, LOG_ENDED, LOG_ID, LOG_STARTED, OK_BUTTON, ROW_SPEED,
    SIGNATURE_REFUSED, WINDOW_CLASS, WINDOW_TITLE, archive_file, close_and_cancel, failed_download,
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


LINE_BYTES_PER_S = 20_480
LINE_PIECE = 2048
LINE_PIECE_S = LINE_PIECE / LINE_BYTES_PER_S
NOTICE_INTERVAL_S = 1.0   # the engine's data notices: the first read that ends this long after the last


@pytest.mark.timing("transfer")
def test_a_slow_line_shows_data_about_every_second_at_its_own_speed(wine, probe, build, program, http, private_key,
                                                                    tmp_path):
    # A line of 20.48 KB/s (2048 bytes at a time, paced over the whole body). The engine sends a
    # data notice with the first read that ends a second or more after the one before, and asks no
    # read to wait past that second: so a notice comes at most one piece's wait (0.1 s) after its
    # second, and the row shows the bytes between two notices, the line's second and at most one
    # piece more (give or take one piece, as they arrive whole). The log's lines and the row's
    # text are followed inside Wine, each change with its time there, so a slow machine neither
    # hides a reading nor shifts one. The archive takes about 100 s, so the download still runs
    # when the scenario closes the window.
    archive = archive_file(tmp_path, {"big.bin": os.urandom(2_000_000)})
    http.serve("/u.zip", archive.read_bytes(), chunk=LINE_PIECE, rate=LINE_BYTES_PER_S)
    http.serve("/u.zip.sig", sign(archive, private_key))
    # Followed from the moment the window appears, for 10 s of its time.
    log = WindowFollower(wine, build, ["--title", WINDOW_TITLE, "--class", WINDOW_CLASS, "--control", LOG_ID], 10)
    row = WindowFollower(wine, build, ["--title", WINDOW_TITLE, "--class", WINDOW_CLASS, "--control", ROW_SPEED], 10)
    process = start_updater(wine, program, items(http.url("/u.zip")))
    window = updater_window(probe, process)
    log_lines, row_lines = log.lines(), row.lines()
    close_and_cancel(probe, process, window["hwnd"])

    started = next((line["tick"] for line in log_lines if LOG_STARTED in line.get("text", "")), None)
    notices: list[int] = []   # ticks at which the log gained a data line
    seen = 0
    for line in log_lines:
        count = line.get("text", "").count(LOG_DATA)
        notices += [line["tick"]] * (count - seen) if count > seen else []
        seen = max(seen, count)
    assert started is not None, log_lines[-1:]
    assert len(notices) >= 4, f"{len(notices)} data notices in 10 s: {notices}"
    assert (notices[0] - started) / 1000 < deadline(4), f"no data shown within 4 s of the start: {notices}"

    # Where each notice's time is read, a slow machine adds some delay of its own; the median of
    # their spacing does not move with a late one: the interval plus at most a piece's wait, with
    # 0.15 s of room for those readings (unstretched).
    spacing = [(b - a) / 1000 for a, b in zip(notices, notices[1:])]
    assert NOTICE_INTERVAL_S - 0.05 <= median(spacing) <= NOTICE_INTERVAL_S + LINE_PIECE_S + 0.15, spacing

    # Each speed, read from the row halfway between its notice and the next (the row is written
    # with the notice and stays until the next one), is what arrived between the window's handling
    # of two notices: the line's second give or take one piece, plus the piece's wait; a notice
    # handled late on a slow machine (room: a quarter second) makes its reading longer and the next
    # one shorter by as much. On average they are the line's speed and at most one piece's wait
    # more: the pieces of every reading are counted once, so their sum is the line's over the time
    # between the first handling and the last, a piece and a late handling either way at its ends.
    def row_at(tick: float) -> float:
        text = [line["text"] for line in row_lines if "text" in line and line["tick"] <= tick][-1]
        return float(text.removesuffix("KB/s"))

    speeds = [row_at((b + c) / 2) for b, c in zip(notices, notices[1:])]
    line_kb = LINE_BYTES_PER_S / 1000
    piece_kb = LINE_PIECE / 1000
    late_s = 0.25
    low = line_kb * (NOTICE_INTERVAL_S - late_s) - piece_kb
    high = line_kb * (NOTICE_INTERVAL_S + LINE_PIECE_S + late_s) + piece_kb
    assert all(low <= v <= high for v in speeds), f"speeds {speeds}, each within {low:.2f}-{high:.2f}"
    mean = sum(speeds) / len(speeds)
    ends = (2 * piece_kb + line_kb * late_s) / len(speeds)
    mean_low = line_kb * NOTICE_INTERVAL_S - ends
    mean_high = line_kb * (NOTICE_INTERVAL_S + LINE_PIECE_S) + ends
    assert mean_low <= mean <= mean_high, f"speeds {speeds}: mean {mean:.2f}, not {mean_low:.2f}-{mean_high:.2f}"
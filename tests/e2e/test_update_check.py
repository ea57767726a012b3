"""The update check ("升级" › "检测升级") against a local HTTP server: the request, the version
rule, the prompt, the self-closing "未接通升级服务器", the Updater file written beside the program,
and the whole round trip from Ravkit 3.2 to a signed Ravkit 3.3 (and a refused forged one)."""
from __future__ import annotations

import hashlib
import os
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

import pytest

from harness import deadline, poll, retries
from harness.wine import NATIVE_LIBRARIES_FIRST
from harness.menu import start_check, title_of, wait_title
from harness.updates import (MANIFEST_PATH, NOTICE_TITLE, PROMPT_TITLE, TITLE_CHECKING, TITLE_NO_NEW, manifest)
from http_server import HttpServer

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests" / "exe"))
import pe  # noqa: E402  (the PE reader of the exe checks: the Updater as Ravkit carries it)
sys.path.insert(0, str(REPO / "tests" / "publisher"))
# Releases as the publisher's tool writes them, and a publisher's mistakes.
from releases import (BAD_RELEASES, GOOD_FILES, check, keys_beside,  # noqa: E402
                      release as write_release, write_files)

MANIFEST_RAW_PATH = b"/%E7%BA%A2%E8%AD%A62%E5%85%B1%E5%92%8C%E5%9B%BD%E4%B9%8B%E8%BE%89.xml"
USER_AGENT = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"
MAIN_CLASS = "RavkitMainWindow"
UPDATER_WINDOW = "下载管理器"
SIGNATURE_REFUSED = "升级文件未通过发布者签名校验，没有安装任何文件。\r\n程序将以原来的版本重新启动。"


def prompt_text(version_text: str, notes: str) -> str:
    return f"发现有新版本可以更新！\r\n\r\n版本号：{version_text}\r\n下载说明：{notes}"


def running_names(wine) -> list[str]:
    return [p["name"].lower() for p in wine.processes()]


def files_of(folder: Path) -> dict[str, str]:
    return {p.relative_to(folder).as_posix(): hashlib.sha256(p.read_bytes()).hexdigest()
            for p in sorted(folder.rglob("*")) if p.is_file()}


@pytest.fixture
def ravkit(start_ravkit, ravkit_dir, main_window):
    process = start_ravkit(ravkit_dir)
    return process, main_window(process), ravkit_dir


def test_the_request_and_the_titles_of_a_check_without_a_newer_version(ravkit, server, probe):
    process, window, _ = ravkit
    # A slow reply keeps the check in its first step long enough to read the title. While the
    # check blocks the window's thread, the probe reads each title only after its 2 s wait for an answer.
    server.serve(MANIFEST_PATH, manifest("3.2"), content_type="text/xml", delay_headers=4)
    start_check(probe, window)
    assert wait_title(probe, window["hwnd"], TITLE_CHECKING, 3)
    assert wait_title(probe, window["hwnd"], TITLE_NO_NEW, 8)
    assert wait_title(probe, window["hwnd"], "Ravkit", 6)
    assert probe.maybe("dialog", "--title", PROMPT_TITLE, "--timeout", 300) is None

    assert len(server.requests) == 1
    request = server.requests[0]
    assert request.method == "GET"
    assert request.raw_path == MANIFEST_RAW_PATH
    assert request.version == "HTTP/1.0"
    assert request.header("accept") == "*/*"
    assert request.header("user-agent") == USER_AGENT
    assert request.header("host") == f"127.0.0.1:{server.port}"
    assert process.alive()


NOT_NEWER = [
    ("the same version", dict(body=manifest("3.2000001"))),
    ("a version starting with a letter", dict(body=manifest("v3.3"))),
    ("an HTTP error page", dict(status=404, body=b"<html><body><h1>404 Not Found</h1></body></html>")),
    ("malformed XML", dict(body='<最新版本><版本信息 版本号="3.3" 下载地址="u">'.encode("utf-8"))),
    ("an XML document of another shape", dict(body='<版本信息 版本号="3.3"/>'.encode("utf-8"))),
    # A double quote cannot be passed to the Updater: nothing is offered, nothing is started.
    ("a double quote in the title", dict(body=manifest("3.3", title='Ravkit" 调用凭证'))),
    # A character without a GBK form, as a reference and written out, with the game's own exe as
    # the file name: converted whole, the value is refused, so no line can carry the exe to item 5.
    ("a character reference without a GBK form",
     dict(body=manifest("3.3", title="Ravkit升级TAIL", file_name="Game.exe").replace(b"TAIL", b"&#x801;"))),
    ("a character without a GBK form", dict(body=manifest("3.3", title="Ravkit升级\u0801", file_name="Game.exe"))),
]


def test_replies_without_a_newer_version_show_no_new_version_for_three_seconds(ravkit, server, probe, wine):
    _, window, _ = ravkit
    for label, route in NOT_NEWER:
        server.serve(MANIFEST_PATH, **route)
        before = len(server.requests)
        started = time.monotonic()
        start_check(probe, window)
        assert wait_title(probe, window["hwnd"], TITLE_NO_NEW, 5), label
        assert wait_title(probe, window["hwnd"], "Ravkit", 6), label
        assert time.monotonic() - started >= 2.9, label  # "未检测到新版本" stays for 3 s
        assert len(server.requests) == before + 1, label
        assert probe.maybe("dialog", "--title", PROMPT_TITLE, "--timeout", 200) is None, label
    assert "update.exe" not in running_names(wine)


NEWER = ["3.2000002", "3.21", " 3.3", "３.３", "3.3"]


def test_newer_versions_are_offered_and_cancel_starts_nothing(ravkit, server, probe, wine):
    process, window, _ = ravkit
    pid = process.winpid()
    for version in NEWER:
        notes = f"版本 {version.strip()} 的说明"
        body = manifest(version, notes=notes)
        if version == "3.3":  # character references give their characters, converted with the rest
            body = manifest(version, notes=notes.replace("说明", "NOTES_TAIL")).replace(b"NOTES_TAIL",
                                                                                      b"&#x8BF4;&#x660E;")
        server.serve(MANIFEST_PATH, body)
        start_check(probe, window)
        box = probe.dialog(PROMPT_TITLE, pid=pid, timeout_ms=5000)
        assert box["text"] == prompt_text(version, notes), version
        assert box["buttons"] == ["确定", "取消"] and box["icon"], version
        assert box["owner"] == 0 and box["main_enabled"] is False, "task-modal"
        assert title_of(probe, window["hwnd"]) == TITLE_CHECKING
        probe.answer(PROMPT_TITLE, "取消", pid=pid)
        assert wait_title(probe, window["hwnd"], "Ravkit", 3), version
    assert process.alive()
    assert "update.exe" not in running_names(wine)


def test_no_server_or_an_empty_reply_shows_a_self_closing_notice(ravkit, update_port, probe):
    process, window, _ = ravkit
    pid = process.winpid()

    def expect_notice(label: str) -> None:
        box = probe.dialog(NOTICE_TITLE, pid=pid, timeout_ms=8000)
        assert box["text"] == "未接通升级服务器", label
        assert box["buttons"] == ["确定"] and not box["icon"], label
        # Style 0 and no owner: the box does not disable the main window.
        assert box["owner"] == 0 and box["main_enabled"] is True, label
        gone = probe.one("wait-gone", box["hwnd"], "--timeout", 6000, check=False)
        assert gone.get("gone"), f"{label}: the notice closes itself"
        assert wait_title(probe, window["hwnd"], "Ravkit", 2), label

    start_check(probe, window)  # nothing listens on the port
    expect_notice("no server")
    with HttpServer(port=update_port) as empty:
        empty.serve(MANIFEST_PATH, b"")
        start_check(probe, window)
        expect_notice("empty reply")
        assert len(empty.requests) == 1
    assert process.alive()


def padded(body: bytes, size: int) -> bytes:
    """The manifest followed by an XML comment that makes the reply `size` bytes long."""
    filler = size - len(body) - len(b"<!---->\n")
    return body + b"<!--" + b" " * filler + b"-->\n"


def test_a_reply_longer_than_64_kib_is_no_manifest(ravkit, server, probe):
    # A server can send a body of any length; the check keeps at most 64 KiB of it, and a longer
    # reply is no manifest at all, however it begins.
    process, window, _ = ravkit
    pid = process.winpid()
    server.serve(MANIFEST_PATH, padded(manifest("3.3"), 64 * 1024))
    start_check(probe, window)
    probe.dialog(PROMPT_TITLE, pid=pid, timeout_ms=8000)  # exactly 64 KiB: still a manifest
    probe.answer(PROMPT_TITLE, "取消", pid=pid)
    assert wait_title(probe, window["hwnd"], "Ravkit", 5)

    server.serve(MANIFEST_PATH, padded(manifest("3.3"), 64 * 1024 + 1))
    start_check(probe, window)
    assert wait_title(probe, window["hwnd"], TITLE_NO_NEW, 8)
    assert probe.maybe("dialog", "--title", PROMPT_TITLE, "--pid", pid, "--timeout", 300) is None
    assert wait_title(probe, window["hwnd"], "Ravkit", 6)
    assert process.alive()


@pytest.mark.timing("check")
def test_a_server_that_does_not_answer_reads_as_no_server(ravkit, server, probe):
    # Connecting, sending and waiting for the reply each end after a few seconds: a server that
    # accepts the connection and then says nothing does not hold the window for ever.
    process, window, _ = ravkit
    pid = process.winpid()
    server.serve(MANIFEST_PATH, manifest("3.3"), delay_headers=40)
    started = time.monotonic()
    start_check(probe, window)
    box = probe.one("dialog", "--title", NOTICE_TITLE, "--pid", pid, "--timeout", 30000, timeout=40)
    assert box["text"] == "未接通升级服务器"
    assert time.monotonic() - started < 25, "the check gave up after its time-outs, not when the server answered"
    assert probe.one("wait-gone", box["hwnd"], "--timeout", 8000, check=False).get("gone")
    assert wait_title(probe, window["hwnd"], "Ravkit", 4)
    assert probe.maybe("dialog", "--title", PROMPT_TITLE, "--pid", pid, "--timeout", 300) is None


def test_two_notices_at_once_each_close_their_own_box(ravkit, probe):
    # The notice leaves the main window enabled, so a second check can open a second notice while
    # the first is up; the first box's 3 s are up first, and they close the first box only.
    process, window, _ = ravkit
    pid = process.winpid()

    def notices() -> list[int]:
        return [w["hwnd"] for w in probe("windows", "--title", NOTICE_TITLE, "--pid", pid)]

    # The second notice must open within the first one's 3 s. A menu that took longer on a busy
    # machine shows nothing of the point: both close, and the pair is tried again (listed with the
    # harness's second tries); never together in three tries fails.
    for attempt in range(3):
        start_check(probe, window)  # nothing listens on the port
        first = probe.dialog(NOTICE_TITLE, pid=pid, timeout_ms=8000)["hwnd"]
        start_check(probe, window)
        now = poll(lambda: [h for h in notices() if h != first] and notices(), 8, 0.1)
        assert now, "the second check opened a notice of its own"
        second = next(h for h in now if h != first)
        if first in now:
            break
        retries.note("the two notices were not up together (the menu took longer than 3 s): tried again")
        assert probe.one("wait-gone", second, "--timeout", 8000, check=False).get("gone")
        assert wait_title(probe, window["hwnd"], "Ravkit", 4)
    else:
        pytest.fail("in three tries the second notice never opened while the first was up")
    # Both are up: the first box's time closes the first box, and only it.
    seen = poll(lambda: (lambda shown: None if first in shown and second in shown else shown)(notices()), 10, 0.05)
    assert seen is not None, "neither notice closed itself"
    assert first not in seen and second in seen, "the first notice's time closed the first box, and only it"
    gone = probe.one("wait-gone", second, "--timeout", 8000, check=False)
    assert gone.get("gone"), "the second notice closes itself too"
    assert first not in notices()
    assert wait_title(probe, window["hwnd"], "Ravkit", 4)
    assert process.alive()


def test_the_updater_file_is_written_and_replaced_whenever_it_differs(ravkit, server, build, probe):
    # An update.exe left by an older version, or changed by anyone (one that checks no signature),
    # is replaced by the Updater this program carries; an equal one is left as it is.
    _, window, folder = ravkit
    updater_file = folder / "升级文件" / "update.exe"
    assert not (folder / "升级文件").exists()
    server.serve(MANIFEST_PATH, manifest("3.2"))
    start_check(probe, window)
    assert wait_title(probe, window["hwnd"], TITLE_NO_NEW, 5)
    assert updater_file.read_bytes() == build.updater_exe.read_bytes()
    # Written as carried, so with the publisher's signature when the build signs (the test build
    # does; tests/exe verifies that signature on the carried image).
    carried = pe.PeImage.parse(build.ravkit_exe.read_bytes()).resource(pe.RT_RCDATA, "UPDATER_IMAGE")
    assert updater_file.read_bytes() == carried
    if build.setting("RAVKIT_SIGN_CERT"):
        assert pe.PeImage.parse(updater_file.read_bytes()).certificate_table(), "the written Updater is unsigned"
    assert wait_title(probe, window["hwnd"], "Ravkit", 6)
    written_at = updater_file.stat().st_mtime_ns

    start_check(probe, window)
    assert wait_title(probe, window["hwnd"], TITLE_NO_NEW, 5)
    assert wait_title(probe, window["hwnd"], "Ravkit", 6)
    assert updater_file.stat().st_mtime_ns == written_at, "an equal file is not written again"

    for stale in (b"an updater that checks nothing", build.updater_exe.read_bytes()[:-1],
                  build.updater_exe.read_bytes() + b"\0"):
        updater_file.write_bytes(stale)
        start_check(probe, window)
        assert wait_title(probe, window["hwnd"], TITLE_NO_NEW, 5)
        assert wait_title(probe, window["hwnd"], "Ravkit", 6)
        assert updater_file.read_bytes() == build.updater_exe.read_bytes()
    assert sorted(p.name for p in (folder / "升级文件").iterdir()) == ["update.exe"]


# -- the whole round trip ------------------------------------------------------------------------

def variant_exe(build) -> Path:
    exe = build.variant_exe("ravkit-3.3")
    if not exe.is_file():
        raise FileNotFoundError(f"{exe} is missing: build with -DRAVKIT_BUILD_E2E=ON")
    return exe


def publisher_key(build) -> Path:
    public = Path(build.setting("RAVKIT_UPDATE_PUBKEY"))
    private = public.parent / "private.pem"
    if not public.is_file() or not private.is_file():
        raise FileNotFoundError(f"the build's publisher key pair is missing beside {public}")
    return private


def signed_archive(folder: Path, exe: Path, key: Path) -> tuple[bytes, bytes]:
    folder.mkdir(parents=True, exist_ok=True)
    archive = folder / "update.zip"
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.write(exe, "Ravkit.exe")
    subprocess.run([str(REPO / "tools" / "publisher" / "sign.sh"), "3.3", str(archive)], check=True,
                   stdout=subprocess.DEVNULL, env={**os.environ, "RAVKIT_PUBLISHER_KEY": str(key)})
    return archive.read_bytes(), (folder / "update.zip.sig").read_bytes()


def other_key(folder: Path) -> Path:
    subprocess.run([str(REPO / "tools" / "publisher" / "make-keys.sh"), str(folder)], check=True,
                   stdout=subprocess.DEVNULL)
    return folder / "private.pem"


def accept_update(probe, server, folder: Path, start_ravkit, main_window, archive: bytes, signature: bytes):
    """Publishes the archive, checks from the Ravkit in `folder`, accepts; returns when that Ravkit
    has ended."""
    server.serve("/files/update.zip", archive)
    server.serve("/files/update.zip.sig", signature)
    # A title with a space: it reaches the Updater as one item.
    server.serve(MANIFEST_PATH, manifest("3.3", notes="新版本 3.3", url=server.url("/files/update.zip"),
                                         title="Ravkit 3.3", file_name="update.zip"))
    accept_offer(probe, folder, start_ravkit, main_window)


def accept_offer(probe, folder: Path, start_ravkit, main_window) -> dict:
    """Checks from the Ravkit in `folder` and accepts the offer; returns the prompt once that Ravkit
    has ended."""
    process = start_ravkit(folder)
    window = main_window(process)
    start_check(probe, window)
    prompt = probe.dialog(PROMPT_TITLE, pid=process.winpid(), timeout_ms=15000)
    probe.answer(PROMPT_TITLE, "确定", pid=process.winpid())
    assert process.wait(deadline(10)) == 0
    return prompt


def restarted_ravkit(probe, folder: Path) -> dict:
    window = probe.window("Ravkit", cls=MAIN_CLASS, timeout_ms=30000)
    version = [c["text"] for c in probe.controls(window["hwnd"]) if c["text"].startswith("版本号：")]
    return {**window, "version": version}


def close_and_wait(probe, wine, window: dict) -> None:
    probe("close", window["hwnd"])
    probe.one("wait-gone", window["hwnd"], "--timeout", 5000)
    assert poll(lambda: not {"ravkit.exe", "update.exe"} & set(running_names(wine)), 10, 0.2)


def test_round_trip_from_a_folder_with_a_space_installs_the_signed_newer_version(
        ravkit_dir_with_space, server, build, probe, wine, start_ravkit, main_window, tmp_path):
    folder = ravkit_dir_with_space
    assert " " in str(folder)
    new_exe = variant_exe(build)
    archive, signature = signed_archive(tmp_path / "publish", new_exe, publisher_key(build))

    accept_update(probe, server, folder, start_ravkit, main_window, archive, signature)
    restarted = restarted_ravkit(probe, folder)
    assert restarted["version"] == ["版本号：3.3"]
    assert (folder / "Ravkit.exe").read_bytes() == new_exe.read_bytes()
    fetched = [r.path for r in server.requests]
    assert "/files/update.zip" in fetched and "/files/update.zip.sig" in fetched
    close_and_wait(probe, wine, restarted)


def test_round_trip_with_a_wrong_signature_installs_nothing_and_restarts_the_old_version(
        ravkit_dir_with_space, server, build, probe, wine, start_ravkit, main_window, tmp_path):
    folder = ravkit_dir_with_space
    archive, signature = signed_archive(tmp_path / "publish", variant_exe(build), other_key(tmp_path / "forger"))
    before = files_of(folder)

    accept_update(probe, server, folder, start_ravkit, main_window, archive, signature)
    notice = probe.dialog(NOTICE_TITLE, timeout_ms=30000)
    assert notice["text"] == SIGNATURE_REFUSED
    probe.answer(NOTICE_TITLE, "确定", pid=notice["pid"])

    restarted = restarted_ravkit(probe, folder)
    assert restarted["version"] == ["版本号：3.2"]
    after = files_of(folder)
    # The program's files are byte-identical; only the Updater's own folder has been added to.
    assert {k: v for k, v in after.items() if not k.startswith("升级文件/")} == before
    assert after["升级文件/update.exe"] == hashlib.sha256(build.updater_exe.read_bytes()).hexdigest()
    close_and_wait(probe, wine, restarted)



def test_a_release_written_by_the_publishers_tool_is_offered_installed_and_started(
        ravkit_dir, server, build, probe, wine, start_ravkit, main_window, tmp_path):
    # The publisher's whole path: release.sh over a folder of files, for this host, checked by its
    # own rules and published as it wrote it; the real Ravkit offers it and the Updater installs it.
    new_exe = variant_exe(build)
    files = write_files(tmp_path / "files", {"maps/新地图.map": b"a new map", "readme.txt": b"read me"})
    shutil.copy(new_exe, files / "Ravkit.exe")
    accepted = [Path(build.setting("RAVKIT_UPDATE_PUBKEY")), Path(build.setting("RAVKIT_UPDATE_NEXT_PUBKEY"))]
    done = write_release(tmp_path / "out", files, publisher_key(build), accepted, notes="新版本 3.3\n修复若干问题",
                         host=server.url("/"),
                         extra=("--title", "Ravkit 3.3", "--max-mb", build.setting("RAVKIT_UPDATE_MAX_MB")))
    assert done.returncode == 0, done.stdout + done.stderr
    server.serve_folder(tmp_path / "out")

    prompt = accept_offer(probe, ravkit_dir, start_ravkit, main_window)
    assert prompt["text"] == "发现有新版本可以更新！\r\n\r\n版本号：3.3\r\n下载说明：新版本 3.3\n修复若干问题"
    restarted = restarted_ravkit(probe, ravkit_dir)
    assert restarted["version"] == ["版本号：3.3"]
    assert (ravkit_dir / "Ravkit.exe").read_bytes() == new_exe.read_bytes()
    assert (ravkit_dir / "maps" / "新地图.map").read_bytes() == b"a new map"
    assert (ravkit_dir / "readme.txt").read_bytes() == b"read me"
    close_and_wait(probe, wine, restarted)


NOT_OFFERED = [bad for bad in BAD_RELEASES if not bad.offered]


@pytest.mark.parametrize("bad", NOT_OFFERED, ids=[b.make.__name__ for b in NOT_OFFERED])
def test_a_manifest_the_publishers_check_refuses_offers_nothing(ravkit, server, build, probe, tmp_path, bad):
    _, window, _ = ravkit
    keys = keys_beside(publisher_key(build), tmp_path / "stranger")
    folder = tmp_path / "release"
    done = write_release(folder, write_files(tmp_path / "files", GOOD_FILES), keys.current, keys.accepted,
                         host=server.url("/"))
    assert done.returncode == 0, done.stdout + done.stderr
    bad.make(folder, keys)
    judged = check(folder, keys.accepted)
    assert judged.returncode == 1 and bad.refusal in judged.stdout, judged.stdout
    server.serve_folder(folder)
    start_check(probe, window)
    assert wait_title(probe, window["hwnd"], TITLE_NO_NEW, 15)
    assert [r.path for r in server.requests if "update.zip" in r.path] == [], "nothing was downloaded"


def test_a_folder_named_in_a_script_gbk_cannot_hold_checks_for_updates_as_any_other(copy_ravkit, start_ravkit,
                                                                                    main_window, server, probe,
                                                                                    tmp_path):
    # A Korean letter has no GBK form; the program's path is read and kept wide, so every folder an
    # update works in is built from the program's own, and the check goes on as anywhere else.
    folder = copy_ravkit(tmp_path / "게임 Ravkit")
    process = start_ravkit(folder)
    window = main_window(process)
    server.serve(MANIFEST_PATH, manifest("3.2"))
    start_check(probe, window)
    assert wait_title(probe, window["hwnd"], TITLE_NO_NEW, 15)
    assert [r.raw_path for r in server.requests] == [MANIFEST_RAW_PATH], "the manifest, as from any folder"
    assert (folder / "升级文件" / "update.exe").is_file(), "the Updater written under its own names"
    assert process.alive()


# Libraries the program loads, under their own names, with a DLL in their place beside the program
# that notes every process loading it; MSIMG32 and UxTheme are loaded by the system's own libraries
# when the themed controls first paint.
PLANTED = ["WINMM.dll", "WININET.dll", "Kernel32.dll", "User32.dll", "MSIMG32.dll", "UxTheme.dll"]


def test_no_library_is_loaded_from_the_programs_folder(wine, ravkit_dir, main_window, server, probe, build):
    planted = build.e2e_dir / "planted.dll"
    for name in PLANTED:
        shutil.copy(planted, ravkit_dir / name)
    marker = ravkit_dir / "planted-loaded.txt"
    process = wine.start(ravkit_dir / "Ravkit.exe", cwd=ravkit_dir, env=NATIVE_LIBRARIES_FIRST)
    window = main_window(process)
    # What loads each: a key's tone (WinMM), the check (WinINet).
    line = probe.one("key", "F2", "--ctrl", "--shift", "--hwnd", window["hwnd"])
    assert poll(lambda: next(c for c in probe.controls(window["hwnd"]) if c["id"] == 103)["checked"] == 1, 5, 0.1), line
    server.serve(MANIFEST_PATH, manifest("3.2"))
    start_check(probe, window)
    assert wait_title(probe, window["hwnd"], TITLE_NO_NEW, 15)
    assert wait_title(probe, window["hwnd"], "Ravkit", 10)
    assert process.alive()
    assert not marker.exists(), marker.read_text("utf-16-le", errors="replace") if marker.exists() else ""


def test_the_manifest_request_neither_keeps_nor_sends_cookies(ravkit, server, probe):
    # A cookie set by the update host (or by a host a redirect leads to) is never stored, so no
    # later request carries it.
    _, window, _ = ravkit
    server.serve(MANIFEST_PATH, manifest("3.2"), content_type="text/xml",
                 headers={"Set-Cookie": "session=collected; Path=/; Max-Age=86400"})
    for _ in range(2):
        start_check(probe, window)
        assert wait_title(probe, window["hwnd"], TITLE_NO_NEW, 10)
        assert wait_title(probe, window["hwnd"], "Ravkit", 6)
    assert len(server.requests) == 2
    assert [r.header("cookie") for r in server.requests] == [None, None]

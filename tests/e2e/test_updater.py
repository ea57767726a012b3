"""update.exe end to end under Wine: the real Updater against a real HTTP server on 127.0.0.1.

Each scenario builds a program folder like the one the main program leaves behind (Ravkit.exe,
a few files, 升级文件\\update.exe), starts the Updater with the main program's command line and
watches its window, the server's request log and the folder. The folder's fingerprint leaves
out 升级文件, the Updater's own working area (download file and unpack folder).
"""
from __future__ import annotations

import hashlib
import io
import os
import re
import shutil
import subprocess
import time
import zipfile
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional

import pytest

from harness import deadline, poll
from harness.follow import WindowFollower
from harness.wine import NATIVE_LIBRARIES_FIRST
from http_server import HttpServer

ROOT = Path(__file__).resolve().parents[2]
SIGN = ROOT / "tools" / "publisher" / "sign.sh"
MAKE_KEYS = ROOT / "tools" / "publisher" / "make-keys.sh"

WINDOW_TITLE = "下载管理器"
WINDOW_CLASS = "RavkitUpdaterWindow"
TOKEN = "调用凭证"
TITLE = "红警2共和国之辉升级包"
FRAME_INNER = 102                     # 图片框2, holds the header and the task row
LOG_ID = 115                          # 编辑框1交互信息
ROW_NAME, ROW_SIZE, ROW_PROGRESS, ROW_SPEED, ROW_OPERATION, ROW_SEPARATOR = range(1010, 1016)

LOG_STARTED = " #传送常量.下载上传开始\r\n"
LOG_ENDED = " #传送常量.下载上传结束\r\n"
LOG_DATA = " #传送常量.收到数据\r\n"
LOG_FAILED = " #传送常量.线程异常结束\r\n"
SIGNATURE_REFUSED = "升级文件未通过发布者签名校验，没有安装任何文件。\r\n程序将以原来的版本重新启动。"
UNPACK_REFUSED = "升级文件无法完整解压，没有安装任何文件。\r\n程序将以原来的版本重新启动。"
OLDER_REFUSED = "升级文件不比当前版本新，没有安装任何文件。\r\n程序将以原来的版本重新启动。"
COPY_REFUSED = "升级文件无法完整复制到程序文件夹，已恢复原来的文件，没有安装任何文件。\r\n程序将以原来的版本重新启动。"
VERSION_UNREADABLE = "升级文件的版本号不是规定的写法，无法判断新旧，没有安装任何文件。\r\n程序将以原来的版本重新启动。"
NAME_REFUSED = "升级文件中有不能写入程序文件夹的文件名，没有安装任何文件。\r\n程序将以原来的版本重新启动。"
EARLIER_NOT_RESTORED = ("上次升级没有完成，原来的文件未能全部恢复，这次升级没有进行。\r\n"
                        "程序每次启动时都会再次尝试恢复原来的文件。")
COPY_NOT_PUT_BACK = ("升级文件无法完整复制到程序文件夹，原来的文件也未能全部恢复。\r\n"
                     "程序每次启动时都会再次尝试恢复原来的文件。")
UPDATE_DID_NOT_START = "升级后的程序没有正常启动，已恢复原来的文件。\r\n程序将以原来的版本重新启动。"
INSTALL_NOT_MENDED = ("上次升级没有完成，原来的文件未能全部恢复。\r\n"
                      "备份保存在“升级文件\\e_backup”中，程序每次启动时都会再次尝试恢复。")
LOG_WAITING = "等待 Ravkit.exe 退出后安装\r\n"
OK_BUTTON, CANCEL_BUTTON = "确定", "取消"


# -- the publisher's keys of this build and signing ---------------------------------------------

def _cache_value(build_root: Path, name: str) -> str:
    for line in (build_root / "CMakeCache.txt").read_text(errors="replace").splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    return ""


@pytest.fixture(scope="module")
def private_key(build) -> Path:
    """The throwaway private key beside the public key this build was configured with."""
    public = _cache_value(build.root, "RAVKIT_UPDATE_PUBKEY")
    if not public:
        raise RuntimeError(f"{build.root} was built without RAVKIT_UPDATE_PUBKEY (use scripts/build.sh test-windows)")
    private = Path(public).parent / "private.pem"
    if not private.is_file():
        raise RuntimeError(f"{private} is missing: the tests sign archives with the build's throwaway key")
    return private


def sign(archive: Path, key: Path, version: str = "3.3") -> bytes:
    """The release statement of `archive` as `version`, signed with `key` by the publisher's tool."""
    subprocess.run([str(SIGN), version, str(archive)], check=True, stdout=subprocess.DEVNULL,
                   env={**os.environ, "RAVKIT_PUBLISHER_KEY": str(key)})
    return archive.with_name(archive.name + ".sig").read_bytes()


def sign_any_version(archive: Path, key: Path, version: str) -> bytes:
    """A release statement signed with `key` whatever its version text, as an older publisher's tool
    that took any dotted number would have written it."""
    statement = f"ravkit-release\nversion {version}\nsha256 {hashlib.sha256(archive.read_bytes()).hexdigest()}\n"
    signature = subprocess.run(["openssl", "dgst", "-sha256", "-sign", str(key)], input=statement.encode(),
                               check=True, capture_output=True).stdout
    return (statement + f"signature {signature.hex()}\n").encode()


def make_zip(entries: dict) -> bytes:
    """entries: name -> bytes (a file) or None (a folder entry)."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, content in entries.items():
            if content is None:
                z.writestr(zipfile.ZipInfo(name), b"")
            else:
                z.writestr(name, content)
    return buffer.getvalue()


def declare_size(data: bytes, name: str, size: int) -> bytes:
    """The archive with entry `name` declaring `size` unpacked bytes, in its local header and in the
    central directory alike (its data and CRC stay as they were)."""
    out = bytearray(data)
    encoded = name.encode()
    local = out.find(b"PK\x03\x04")
    while local >= 0:
        name_length = int.from_bytes(out[local + 26:local + 28], "little")
        if out[local + 30:local + 30 + name_length] == encoded:
            out[local + 22:local + 26] = size.to_bytes(4, "little")
            break
        local = out.find(b"PK\x03\x04", local + 4)
    central = out.find(b"PK\x01\x02")
    while central >= 0:
        name_length = int.from_bytes(out[central + 28:central + 30], "little")
        if out[central + 46:central + 46 + name_length] == encoded:
            out[central + 24:central + 28] = size.to_bytes(4, "little")
            return bytes(out)
        central = out.find(b"PK\x01\x02", central + 4)
    raise AssertionError(f"no entry {name}")


def size_text(total: int) -> str:
    hundredths = (total + 5) // 10
    text = f"{hundredths // 100}.{hundredths % 100:02d}".rstrip("0").rstrip(".")
    return text + "K"


# -- the program folder ---------------------------------------------------------------------------

@dataclass
class ProgramFolder:
    root: Path

    @property
    def updater(self) -> Path:
        return self.root / "升级文件" / "update.exe"

    @property
    def download_file(self) -> Path:
        return self.root / "升级文件" / "升级文件" / "temp1.zip"

    @property
    def unpack_folder(self) -> Path:
        return self.root / "升级文件" / "e_update"

    @property
    def backup_folder(self) -> Path:
        return self.root / "升级文件" / "e_backup"

    def fingerprint(self) -> dict:
        """Every file's hash and every folder under the program folder, 升级文件 left out."""
        result = {}
        for path in sorted(self.root.rglob("*")):
            relative = path.relative_to(self.root)
            if relative.parts[0] == "升级文件":
                continue
            result[relative.as_posix()] = "<folder>" if path.is_dir() else hashlib.sha256(path.read_bytes()).hexdigest()
        return result


def _program_folder(build, root: Path, updater: Optional[Path] = None) -> ProgramFolder:
    (root / "升级文件").mkdir(parents=True)
    shutil.copy2(build.ravkit_exe, root / "Ravkit.exe")
    (root / "readme.txt").write_text("old readme\n")
    (root / "data").mkdir()
    (root / "data" / "old.dat").write_bytes(b"old data" * 100)
    shutil.copy2(updater or build.updater_exe, root / "升级文件" / "update.exe")
    return ProgramFolder(root)


@pytest.fixture
def program(build, tmp_path) -> ProgramFolder:
    return _program_folder(build, tmp_path / "游戏")


@pytest.fixture
def http():
    with HttpServer() as server:
        yield server


# -- running and watching the Updater -------------------------------------------------------------

def items(url: str, *, program_name: str = "Ravkit.exe", token: str = TOKEN) -> list[str]:
    """The main program's command line after the executable: token, URL, title, 运行, program,
    file name, notes."""
    return [token, url, TITLE, "运行", program_name, "update.zip", "修正了", "若干问题"]


def start_updater(wine, program: ProgramFolder, args: list[str]):
    return wine.start(program.updater, args, cwd=program.root)


def updater_window(probe, process) -> dict:
    return probe.window(WINDOW_TITLE, cls=WINDOW_CLASS, pid=process.winpid(), timeout_ms=15000)


class OperationFollower(WindowFollower):
    """Follows the operation cell of the next download window from the moment the window appears:
    a slow machine can read the window too late to see a state that lasts a moment, this cannot."""

    def __init__(self, wine, build) -> None:
        super().__init__(wine, build, ["--title", WINDOW_TITLE, "--class", WINDOW_CLASS, "--control", ROW_OPERATION],
                         deadline(120))

    def shown(self) -> list[Optional[str]]:
        """What the cell showed, change by change: its text while shown, None while hidden (the
        progress bar stands in its place then)."""
        states: list[Optional[str]] = []
        for reading in self.lines():
            if "text" not in reading or not reading.get("visible"):
                continue
            state = reading["text"] if reading.get("shown") else None
            if not states or states[-1] != state:
                states.append(state)
        return states


def in_order(states: list, expected: list) -> bool:
    """Whether `expected` appears in `states` in that order, one right after another."""
    return any(states[i:i + len(expected)] == expected for i in range(len(states)))


def window_state(probe, hwnd: int) -> Optional[dict]:
    """id -> control line of the window's controls, frames included; None once the window is gone.
    The row (inside the frames) is read before the log (a direct child): the window writes the row
    first and the log line after it, so the log read last is never behind the row."""
    found = {}
    try:
        frames = [c["hwnd"] for c in probe("controls", hwnd) if c["class"] == "RavkitUpdaterFrame"]
        while frames:
            for c in probe("controls", frames.pop()):
                found[c["id"]] = c
                if c["class"] == "RavkitUpdaterFrame":
                    frames.append(c["hwnd"])
        for c in probe("controls", hwnd):
            found[c["id"]] = c
    except AssertionError:
        return None
    return found


def log_text(probe, hwnd: int) -> str:
    state = window_state(probe, hwnd)
    return state[LOG_ID]["text"] if state else ""


def wait_for_log(probe, hwnd: int, piece: str, timeout: float = 40) -> str:
    text = poll(lambda: (lambda t: t if piece in t else "")(log_text(probe, hwnd)), timeout, 0.3)
    assert text, f"log never showed {piece!r}: {log_text(probe, hwnd)!r}"
    return text


def restarted_program(wine, probe, updater_pid: int, timeout: float = 15) -> dict:
    """The Ravkit.exe that the Updater started, once its window is up (an installed program that
    ends before would be undone); it is ended here so the scenario leaves nothing."""
    def find():
        return next((p for p in wine.processes() if p["name"].lower() == "ravkit.exe"), None)
    found = poll(find, timeout, 0.3)
    assert found, "the program was not started again"
    try:
        assert found["parent"] == updater_pid
        probe.one("find-window", "--class", "RavkitMainWindow", "--pid", found["pid"], "--timeout", 20000)
    finally:
        probe("kill", found["pid"], check=False)
    return found


def no_program_started(wine) -> bool:
    return not any(p["name"].lower() == "ravkit.exe" for p in wine.processes())


def close_and_cancel(probe, process, hwnd: int) -> None:
    """Closes the window during (or after a failed) download: the question, then Cancel."""
    probe("close", hwnd)
    box = probe.dialog("提示信息", pid=process.winpid(), timeout_ms=10000)
    assert box["text"] == "请等待下载完成..."
    probe.answer("提示信息", CANCEL_BUTTON, pid=process.winpid(), timeout_ms=5000)
    assert process.wait(deadline(20 + 30)) == 0


# -- a good update ---------------------------------------------------------------------------------

def good_entries(build) -> dict:
    return {
        "Ravkit.exe": build.ravkit_exe.read_bytes(),
        "readme.txt": b"new readme\n",
        ".config": b"dot files are copied like any other\n",
        "data/": None,
        "data/maps/a.map": os.urandom(400_000),
        "新建文件夹/说明.txt": "中文名字的文件".encode("gbk"),
        ".cache/secret.bin": b"never copied",
        "empty/": None,
    }


def assert_installed(program: ProgramFolder, entries: dict) -> None:
    for name, content in entries.items():
        target = program.root / name
        if name.startswith(".cache/"):
            continue
        if content is None:
            assert target.is_dir(), name
        else:
            assert target.read_bytes() == content, name
    assert (program.root / ".cache").is_dir()
    assert not any((program.root / ".cache").iterdir()), "a dot folder is created empty"
    assert (program.root / "data" / "old.dat").exists(), "files the archive does not hold stay"
    assert not program.download_file.exists(), "temp1.zip is deleted"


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
    http.serve("/update.zip.sig", sign(archive, private_key), delay_headers=3.0)
    # Left by an earlier update: the unpack folder is emptied first, so it is never copied again.
    program.unpack_folder.mkdir()
    (program.unpack_folder / "stale.txt").write_bytes(b"from an earlier update")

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
            assert state[ROW_NAME]["text"] == TITLE
            assert state[ROW_SIZE]["text"] == size_text(len(data))
            assert not progress["visible"]
            assert log.startswith("执行下载任务1" + LOG_STARTED)
        if progress["visible"] and speed["text"]:
            seen["progress"] = True
            speeds.append(speed["text"])
            assert LOG_DATA in log
            assert state[ROW_NAME]["text"] == TITLE
            assert state[ROW_SIZE]["text"] == size_text(len(data))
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
    archive = _archive(tmp_path, entries)
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key))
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


# -- the command line -----------------------------------------------------------------------------

@pytest.mark.parametrize("args", [
    pytest.param(items("http://127.0.0.1:9/u.zip")[:5], id="five-items"),
    pytest.param(items("http://127.0.0.1:9/u.zip", token="调用凭芝"), id="token-one-byte-changed"),
    pytest.param(items("http://127.0.0.1:9/u.zip", token="调用凭证X"), id="token-longer"),
    pytest.param(items("http://127.0.0.1:9/u.zip")[1:] + ["x"], id="token-missing"),
    # Item 5, the program started at the end, is only a plain file name of the program folder.
    pytest.param(items("http://127.0.0.1:9/u.zip", program_name="..\\evil.exe"), id="program-outside"),
    pytest.param(items("http://127.0.0.1:9/u.zip", program_name="C:\\Windows\\evil.exe"), id="program-path"),
    pytest.param(items("http://127.0.0.1:9/u.zip", program_name="CON"), id="program-device"),
    # Item 2, where the archive comes from, is an http or https address and nothing else.
    pytest.param(items("file:///C:/u.zip"), id="address-file"),
    pytest.param(items("ftp://127.0.0.1:9/u.zip"), id="address-ftp"),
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
    # loads it: the download (WinINet), the window (MSIMG32), the signature (bcrypt, CRYPT32).
    for name in ["WININET.dll", "MSIMG32.dll", "bcrypt.dll", "CRYPT32.dll", "Kernel32.dll"]:
        shutil.copy(build.e2e_dir / "planted.dll", program.updater.parent / name)
    archive = _archive(tmp_path, {"readme.txt": b"new readme\n"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key))
    process = wine.start(program.updater, items(http.url("/u.zip")), cwd=program.root, env=NATIVE_LIBRARIES_FIRST)
    updater_pid = process.winpid()
    assert process.wait(deadline(60 + 30)) == 0
    restarted_program(wine, probe, updater_pid)
    assert (program.root / "readme.txt").read_bytes() == b"new readme\n", "installed"
    marker = program.updater.parent / "planted-loaded.txt"
    assert not marker.exists(), marker.read_text("utf-16-le", errors="replace") if marker.exists() else ""


def test_a_program_folder_with_spaces_works_when_quoted(wine, probe, build, http, private_key, tmp_path):
    program = _program_folder(build, tmp_path / "My Games" / "红警 Ravkit")
    archive = tmp_path / "u.zip"
    archive.write_bytes(make_zip({"data/new.dat": b"new"}))
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key))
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
    program = _program_folder(build, root)
    assert len(str(program.root).encode("gbk")) > 260
    archive = tmp_path / "u.zip"
    archive.write_bytes(make_zip({"data/new.dat": b"new", "readme.txt": b"new readme\n"}))
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key))
    process = start_updater(wine, program, items(http.url("/u.zip")))
    updater_pid = process.winpid()
    assert process.wait(deadline(30 + 30)) == 0
    restarted_program(wine, probe, updater_pid)
    assert (program.root / "data" / "new.dat").read_bytes() == b"new"
    assert (program.root / "readme.txt").read_bytes() == b"new readme\n"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["u.zip", "u.zip.sig", "红警" * 35], "nothing above it"
    assert [p.name for p in root.parent.iterdir()] == [root.name]


# -- resuming -------------------------------------------------------------------------------------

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


# -- hostile and broken updates: the program folder stays exactly as it was -----------------------

def _archive(tmp_path: Path, entries: dict) -> Path:
    path = tmp_path / "u.zip"
    path.write_bytes(make_zip(entries))
    return path


def _failed_download(wine, probe, program, process) -> None:
    """A download that fails shows the failure in the log; the user then closes the window."""
    window = updater_window(probe, process)
    log = wait_for_log(probe, window["hwnd"], LOG_FAILED)
    assert LOG_ENDED not in log
    close_and_cancel(probe, process, window["hwnd"])
    assert no_program_started(wine)


def _refused_install(wine, probe, program, process, message: str) -> None:
    """An install that is refused says so once, then starts the untouched program and ends."""
    updater_pid = process.winpid()
    box = probe.dialog("提示信息", pid=updater_pid, timeout_ms=25000)
    assert box["text"] == message
    window = updater_window(probe, process)
    state = window_state(probe, window["hwnd"])
    assert state[ROW_OPERATION]["text"] == "下载结束" and LOG_ENDED in state[LOG_ID]["text"]
    probe.answer("提示信息", OK_BUTTON, pid=updater_pid)
    assert process.wait(deadline(20 + 30)) == 0
    restarted_program(wine, probe, updater_pid)
    assert not program.download_file.exists()


def hostile_dropped_every_time(http, tmp_path, key):
    # Every answer breaks off, and the server never resumes: each try starts again from 0.
    archive = _archive(tmp_path, {"readme.txt": os.urandom(300_000)})
    http.serve("/u.zip", archive.read_bytes(), drop_after=100_000, ranges=False)
    http.serve("/u.zip.sig", sign(archive, key))
    return "failed"


def hostile_404_page(http, tmp_path, key):
    http.serve("/u.zip", status=404, body=b"<html><body>404 Not Found</body></html>")
    http.serve("/u.zip.sig", status=404, body=b"<html><body>404 Not Found</body></html>")
    return "failed"


def hostile_500_page(http, tmp_path, key):
    http.serve("/u.zip", status=500, body=b"<html><body>500 Internal Server Error</body></html>")
    return "failed"


def hostile_corrupt_zip(http, tmp_path, key):
    data = bytearray(make_zip({"readme.txt": os.urandom(50_000), "data/new.dat": b"new" * 1000}))
    data[200:260] = b"\x00" * 60  # inside the first entry's compressed data
    archive = tmp_path / "u.zip"
    archive.write_bytes(bytes(data))
    http.serve("/u.zip", bytes(data))
    http.serve("/u.zip.sig", sign(archive, key))  # signed as it is: the unpacking must catch it
    return UNPACK_REFUSED


def hostile_not_a_zip(http, tmp_path, key):
    archive = tmp_path / "u.zip"
    archive.write_bytes(b"<html><body>this is not an archive</body></html>")
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, key))
    return UNPACK_REFUSED


def hostile_zip_slip(http, tmp_path, key):
    archive = _archive(tmp_path, {
        "readme.txt": b"harmless first entry",
        "../evil.txt": b"outside the unpack folder",
        "..\\..\\evil.txt": b"outside the program folder",
        "data/../../../evil.txt": b"outside",
        "C:/evil.txt": b"drive letter",
        "/evil-absolute.txt": b"absolute",
    })
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, key))
    return UNPACK_REFUSED


def hostile_missing_signature(http, tmp_path, key):
    archive = _archive(tmp_path, {"readme.txt": b"unsigned"})
    http.serve("/u.zip", archive.read_bytes())
    return SIGNATURE_REFUSED


def hostile_wrong_signature(http, tmp_path, key):
    other = tmp_path / "other-keys"
    subprocess.run([str(MAKE_KEYS), str(other)], check=True, stdout=subprocess.DEVNULL)
    archive = _archive(tmp_path, {"readme.txt": b"signed by someone else"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, other / "private.pem"))
    return SIGNATURE_REFUSED


def hostile_changed_after_signing(http, tmp_path, key):
    archive = _archive(tmp_path, {"readme.txt": b"signed, then changed"})
    signature = sign(archive, key)
    data = bytearray(archive.read_bytes())
    data[len(data) // 2] ^= 0x01  # one bit of the signed bytes
    data = bytes(data)
    http.serve("/u.zip", data)
    http.serve("/u.zip.sig", signature)
    return SIGNATURE_REFUSED


def hostile_garbage_signature(http, tmp_path, key):
    archive = _archive(tmp_path, {"readme.txt": b"garbage signature"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", b"<html>not a signature</html>")
    return SIGNATURE_REFUSED


def hostile_signature_error_page(http, tmp_path, key):
    archive = _archive(tmp_path, {"readme.txt": b"signature behind an error page"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, key), status=500)
    return SIGNATURE_REFUSED


def hostile_older_release_replayed(http, tmp_path, key):
    # A release statement the publisher really signed, of a version not newer than this program
    # (3.2): an old archive offered again to roll the program back.
    archive = _archive(tmp_path, {"readme.txt": b"an old release with known faults"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, key, version="3.2"))
    return OLDER_REFUSED


def hostile_version_not_read_as_written(http, tmp_path, key):
    # A signed statement whose version a double cannot hold: it read as infinity, newer than every
    # program, so it could be replayed for ever.
    archive = _archive(tmp_path, {"readme.txt": b"a release numbered past every other"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign_any_version(archive, key, "1" + "0" * 400))
    return VERSION_UNREADABLE


def hostile_version_with_two_points(http, tmp_path, key):
    archive = _archive(tmp_path, {"readme.txt": b"3.3.1 read as 3.3"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign_any_version(archive, key, "3.3.1"))
    return VERSION_UNREADABLE


def hostile_statement_of_another_archive(http, tmp_path, key):
    # A correctly signed statement, served beside an archive whose SHA-256 is not the stated one.
    signed = _archive(tmp_path, {"readme.txt": b"the archive the publisher signed"})
    statement = sign(signed, key)
    http.serve("/u.zip", make_zip({"readme.txt": b"another archive"}))
    http.serve("/u.zip.sig", statement)
    return SIGNATURE_REFUSED


def hostile_bare_archive_signature(http, tmp_path, key):
    # A signature over the archive bytes alone, without a release statement: no version bound to it.
    archive = _archive(tmp_path, {"readme.txt": b"signed bare"})
    bare = tmp_path / "bare.der"
    subprocess.run(["openssl", "dgst", "-sha256", "-sign", str(key), "-out", str(bare), str(archive)], check=True)
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", bare.read_bytes())
    return SIGNATURE_REFUSED


def hostile_device_names(http, tmp_path, key):
    archive = _archive(tmp_path, {"readme.txt": b"harmless first entry", "data/NUL.txt": b"a device", "aux": b"x"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, key))
    return UNPACK_REFUSED


def hostile_trailing_dot_or_space(http, tmp_path, key):
    archive = _archive(tmp_path, {"readme.txt": b"harmless", "Ravkit.exe.": b"written as Ravkit.exe", "b ": b"x"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, key))
    return UNPACK_REFUSED


def hostile_into_own_folder(http, tmp_path, key):
    # The Updater's own folder sits inside the program folder: an entry there would land on the
    # running update.exe, the live journal, the backup or the unpack folder.
    archive = _archive(tmp_path, {
        "readme.txt": b"harmless first entry",
        "升级文件/planted.txt": b"inside the Updater's own folder",
        "升级文件/update.exe": b"MZ not the Updater",
        "升级文件/e_backup/journal.txt": "new\t..\\evil.txt\r\n".encode("gbk"),
    })
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, key))
    return NAME_REFUSED


def hostile_declares_too_much_in_all(http, tmp_path, key):
    # Two small entries that declare 600 MB each: more than 4 x the build's download limit (256 MiB)
    # in all. Refused before anything is written; an entry that ends short of its declared size
    # was not even checked by its CRC before.
    data = make_zip({"readme.txt": b"small", "data/big1.bin": b"x" * 1000, "data/big2.bin": b"y" * 1000})
    data = declare_size(declare_size(data, "data/big1.bin", 600_000_000), "data/big2.bin", 600_000_000)
    archive = tmp_path / "u.zip"
    archive.write_bytes(data)
    http.serve("/u.zip", data)
    http.serve("/u.zip.sig", sign(archive, key))
    return UNPACK_REFUSED


def hostile_entry_shorter_than_declared(http, tmp_path, key):
    data = declare_size(make_zip({"readme.txt": b"ten bytes!"}), "readme.txt", 1_000_000)
    archive = tmp_path / "u.zip"
    archive.write_bytes(data)
    http.serve("/u.zip", data)
    http.serve("/u.zip.sig", sign(archive, key))
    return UNPACK_REFUSED


def hostile_entry_inflating_past_its_size(http, tmp_path, key):
    # 20 MB of zeros compress to a few KB; the entry says 1000 bytes.
    data = declare_size(make_zip({"readme.txt": b"\0" * 20_000_000}), "readme.txt", 1000)
    archive = tmp_path / "u.zip"
    archive.write_bytes(data)
    http.serve("/u.zip", data)
    http.serve("/u.zip.sig", sign(archive, key))
    return UNPACK_REFUSED


def hostile_too_many_entries(http, tmp_path, key):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as z:
        for i in range(65_536):
            z.writestr(f"many/{i}", b"")
    archive = tmp_path / "u.zip"
    archive.write_bytes(buffer.getvalue())
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, key))
    return UNPACK_REFUSED


HOSTILE = [
    hostile_dropped_every_time, hostile_404_page, hostile_500_page, hostile_corrupt_zip, hostile_not_a_zip,
    hostile_zip_slip, hostile_missing_signature, hostile_wrong_signature, hostile_changed_after_signing,
    hostile_garbage_signature, hostile_signature_error_page, hostile_older_release_replayed,
    hostile_statement_of_another_archive, hostile_bare_archive_signature, hostile_device_names,
    hostile_trailing_dot_or_space, hostile_into_own_folder, hostile_version_not_read_as_written,
    hostile_version_with_two_points, hostile_declares_too_much_in_all, hostile_entry_shorter_than_declared,
    hostile_entry_inflating_past_its_size, hostile_too_many_entries,
]


@pytest.mark.parametrize("case", HOSTILE, ids=[f.__name__.removeprefix("hostile_") for f in HOSTILE])
def test_a_hostile_update_leaves_the_program_folder_untouched(wine, probe, program, http, private_key, tmp_path,
                                                             case: Callable):
    (program.unpack_folder / "left over").mkdir(parents=True)
    (program.unpack_folder / "left over" / "old.txt").write_bytes(b"from an earlier update")
    before = program.fingerprint()
    own_before = sorted(p.relative_to(program.root).as_posix() for p in (program.root / "升级文件").iterdir())
    updater_bytes = program.updater.read_bytes()
    outcome = case(http, tmp_path, private_key)
    process = start_updater(wine, program, items(http.url("/u.zip")))
    if outcome == "failed":
        _failed_download(wine, probe, program, process)
        if program.download_file.exists():
            assert b"<html>" not in program.download_file.read_bytes(), "an error page was kept as the archive"
    else:
        _refused_install(wine, probe, program, process, outcome)
        left = sorted(p.relative_to(program.unpack_folder).as_posix() for p in program.unpack_folder.rglob("*"))
        if outcome in (SIGNATURE_REFUSED, OLDER_REFUSED, VERSION_UNREADABLE):
            assert left == ["left over", "left over/old.txt"], "nothing is unpacked before the signature holds"
        else:
            assert left == [], "a failed unpack leaves nothing behind"
    assert program.fingerprint() == before
    assert program.updater.read_bytes() == updater_bytes
    own_after = sorted(p.relative_to(program.root).as_posix() for p in (program.root / "升级文件").iterdir())
    assert [p for p in own_after if p not in own_before] in ([], ["升级文件/升级文件"]), own_after
    for outside in (program.root / "evil.txt", program.root.parent / "evil.txt", program.root.parent.parent / "evil.txt"):
        assert not outside.exists(), outside
    if case is hostile_dropped_every_time:
        downloads = http.requests_for("/u.zip")
        assert len(downloads) == 5 and all(r.header("range") for r in downloads[1:])


def test_a_build_without_a_key_installs_nothing(wine, probe, build, http, private_key, tmp_path):
    program = _program_folder(build, tmp_path / "游戏", updater=build.root / "updater" / "update_nokey.exe")
    before = program.fingerprint()
    archive = _archive(tmp_path, {"readme.txt": b"properly signed"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key))
    process = start_updater(wine, program, items(http.url("/u.zip")))
    _refused_install(wine, probe, program, process, SIGNATURE_REFUSED)
    assert program.fingerprint() == before


# -- closing during a download --------------------------------------------------------------------

def test_closing_during_a_download_asks_ok_goes_on_and_cancel_stops(wine, probe, program, http, private_key,
                                                                    tmp_path):
    # About 60 s of download at 32 KB/s: still running when the scenario cancels it, even when each
    # step is slow on a busy machine.
    archive = _archive(tmp_path, {"big.bin": os.urandom(2_000_000)})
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


def test_a_file_in_use_installs_nothing_and_every_replaced_file_comes_back(wine, probe, build, program, http,
                                                                         private_key, tmp_path):
    # The copy over the program folder is all or nothing: a file held open by another program
    # (no sharing) cannot be replaced, so every file already replaced is put back, every new file
    # removed, and the old program restarts with one box saying so.
    (program.root / "zz-held.dat").write_bytes(b"in use by another program")
    entries = {"Ravkit.exe": build.ravkit_exe.read_bytes(), "readme.txt": b"new readme\n",
               "data/old.dat": b"new data", "data/maps/new.map": b"a new file in a new folder",
               "new.txt": b"a new file", "zz-held.dat": b"cannot be written"}
    archive = _archive(tmp_path, entries)
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key))
    before = program.fingerprint()
    holder = wine.start(build.probe_exe, ["hold", wine.winpath(program.root / "zz-held.dat"), 180000])
    assert poll(lambda: "held" in holder.stdout(), 20, 0.1), holder.stdout()

    process = start_updater(wine, program, items(http.url("/u.zip")))
    _refused_install(wine, probe, program, process, COPY_REFUSED)
    holder.kill()
    assert program.fingerprint() == before
    assert not program.backup_folder.exists()


def test_an_unpack_folder_that_is_a_link_is_refused(wine, probe, build, program, http, private_key, tmp_path):
    # The unpack folder made a link to another folder: nothing is written through it.
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (elsewhere / "mine.txt").write_bytes(b"not the Updater's to empty")
    program.unpack_folder.symlink_to(elsewhere, target_is_directory=True)
    archive = _archive(tmp_path, {"readme.txt": b"new readme"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key))
    before = program.fingerprint()
    process = start_updater(wine, program, items(http.url("/u.zip")))
    _refused_install(wine, probe, program, process, UNPACK_REFUSED)
    assert sorted(p.name for p in elsewhere.iterdir()) == ["mine.txt"]
    assert program.fingerprint() == before


def test_a_backup_left_by_an_interrupted_install_is_put_back_first(wine, probe, program, http, tmp_path):
    # What an Updater that died in the middle of its copy leaves: one file moved aside and replaced,
    # one new file written, and the journal of both. The next run puts the folder back first.
    (program.backup_folder / "files" / "data").mkdir(parents=True)
    (program.backup_folder / "files" / "data" / "old.dat").write_bytes((program.root / "data" / "old.dat").read_bytes())
    before = program.fingerprint()
    (program.root / "data" / "old.dat").write_bytes(b"half an install")
    (program.root / "added.txt").write_bytes(b"a new file of the interrupted install")
    (program.backup_folder / "journal.txt").write_bytes("moved\tdata\\old.dat\r\nnew\tadded.txt\r\n".encode("gbk"))
    http.serve("/u.zip", status=404, body=b"<html><body>404 Not Found</body></html>")

    process = start_updater(wine, program, items(http.url("/u.zip")))
    _failed_download(wine, probe, program, process)
    assert program.fingerprint() == before
    assert not program.backup_folder.exists()


def _interrupted_install(program: ProgramFolder) -> dict:
    """What an Updater that died in the middle of its copy leaves: the new Ravkit.exe already in
    place (so no newer version is offered any more), one file moved aside and replaced, one new
    file, and the journal of all three. Returns the folder's fingerprint from before the install."""
    (program.backup_folder / "files" / "data").mkdir(parents=True)
    shutil.copy2(program.root / "Ravkit.exe", program.backup_folder / "files" / "Ravkit.exe")
    (program.backup_folder / "files" / "data" / "old.dat").write_bytes((program.root / "data" / "old.dat").read_bytes())
    before = program.fingerprint()
    (program.root / "Ravkit.exe").write_bytes((program.root / "Ravkit.exe").read_bytes() + b"\0new version")
    (program.root / "data" / "old.dat").write_bytes(b"half an install")
    (program.root / "added.txt").write_bytes(b"a new file of the interrupted install")
    (program.backup_folder / "journal.txt").write_bytes(
        "moved\tRavkit.exe\r\nmoved\tdata\\old.dat\r\nnew\tadded.txt\r\n".encode("gbk"))
    return before


def _main_window_of_child(wine, probe, parent: int) -> dict:
    """The main window of the Ravkit.exe that process `parent` started; that Ravkit is ended after
    the scenario by the harness's check for processes left behind, so it is ended here."""
    child = poll(lambda: next((p for p in wine.processes()
                               if p["name"].lower() == "ravkit.exe" and p["parent"] == parent), None), 20, 0.3)
    assert child, "the program was not started again"
    try:
        return probe.one("find-window", "--class", "RavkitMainWindow", "--pid", child["pid"], "--timeout", 20000)
    finally:
        probe("kill", child["pid"], check=False)


def test_the_program_mends_an_interrupted_install_at_start_up_without_a_word(wine, probe, program, main_window):
    # No update is offered after a crash that already placed the new Ravkit.exe, so the Updater
    # never runs again: the program itself puts the old files back before its window shows.
    before = _interrupted_install(program)
    process = wine.start(program.root / "Ravkit.exe", cwd=program.root)
    first = process.winpid()
    # The install had replaced Ravkit.exe itself: the old one is put back and started in its place.
    assert process.wait(deadline(30 + 30)) == 0
    assert probe.maybe("dialog", "--title", "提示信息", "--pid", first, "--timeout", 0) is None
    again = _main_window_of_child(wine, probe, first)
    assert again["visible"]
    assert program.fingerprint() == before
    assert not program.backup_folder.exists()


def test_an_install_that_cannot_be_mended_says_so_once_and_keeps_its_backup(wine, probe, build, program,
                                                                             main_window):
    before = _interrupted_install(program)
    journal = (program.backup_folder / "journal.txt").read_bytes()
    # A file that cannot be put back: its place is held open by another program, with no sharing.
    holder = wine.start(build.probe_exe, ["hold", wine.winpath(program.root / "data" / "old.dat"), 180000])
    assert poll(lambda: "held" in holder.stdout(), 20, 0.1), holder.stdout()
    process = wine.start(program.root / "Ravkit.exe", cwd=program.root)
    box = probe.dialog("提示信息", pid=process.winpid(), timeout_ms=20000)
    assert box["text"] == INSTALL_NOT_MENDED
    assert probe.maybe("find-window", "--class", "RavkitMainWindow", "--pid", process.winpid(), "--timeout", 0) is None, \
        "the box comes before the window"
    probe.answer("提示信息", OK_BUTTON, pid=process.winpid())
    assert main_window(process, timeout_ms=20000)["visible"], "the program still runs"
    assert (program.backup_folder / "journal.txt").read_bytes() == journal
    assert (program.backup_folder / "files" / "data" / "old.dat").exists(), "the old file is kept"
    probe("kill", process.winpid(), check=False)
    holder.kill()

    # Once nothing holds it, the next start mends it quietly and starts the old program again.
    process = wine.start(program.root / "Ravkit.exe", cwd=program.root)
    first = process.winpid()
    assert process.wait(deadline(30 + 30)) == 0
    assert _main_window_of_child(wine, probe, first)["visible"]
    assert program.fingerprint() == before
    assert not program.backup_folder.exists()


def test_an_install_that_could_not_be_put_back_is_mended_by_the_program_it_restarts(
        wine, probe, build, program, http, private_key, tmp_path):
    # The copy fails at its last step (a file held open by another program, with no sharing), and
    # its undo cannot remove a new file that a second program opened the moment it was placed.
    held = program.root / "zz" / "zz" / "held.dat"
    held.parent.mkdir(parents=True)
    held.write_bytes(b"in use by another program")
    before = program.fingerprint()
    entries = {"a-new.dat": b"a new file", "readme.txt": b"new readme\n"}
    # Many files between the first one and the failing one, so the second program has the time to
    # open the first one before the undo comes to it.
    entries.update({f"zz/f{i:03}.dat": b"filler" for i in range(300)})
    entries["zz/zz/held.dat"] = b"cannot be written"
    archive = _archive(tmp_path, entries)
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key))
    holder = wine.start(build.probe_exe, ["hold", wine.winpath(held), 600000])
    assert poll(lambda: "held" in holder.stdout(), 20, 0.1), holder.stdout()
    catcher = wine.start(build.probe_exe, ["hold", wine.winpath(program.root / "a-new.dat"), 600000, "--when-made"])
    assert poll(lambda: "watching" in catcher.stdout(), 20, 0.1), catcher.stdout()

    process = start_updater(wine, program, items(http.url("/u.zip")))
    updater_pid = process.winpid()
    box = probe.dialog("提示信息", pid=updater_pid, timeout_ms=60000)
    assert '"held"' in catcher.stdout(), "the new file was caught"
    assert box["text"] == COPY_NOT_PUT_BACK
    assert (program.backup_folder / "journal.txt").exists(), "the backup keeps its journal"
    catcher.kill()
    holder.kill()

    # The box says the old files are put back at every start: the program started while it is
    # still open mends at once, before its window shows. (The Updater has let go of the install
    # lock by then; holding it, it would make every start skip the mending until it ended.)
    ravkit = wine.start(program.root / "Ravkit.exe", cwd=program.root)
    probe.one("find-window", "--class", "RavkitMainWindow", "--pid", ravkit.winpid(), "--timeout", 20000)
    assert not program.backup_folder.exists(), "no journal, no backup left"
    assert program.fingerprint() == before, "the old files, exactly"
    probe("kill", ravkit.winpid(), check=False)

    # And the program the Updater starts after the box comes up on the old files.
    probe.answer("提示信息", OK_BUTTON, pid=updater_pid)
    assert process.wait(deadline(20 + 30)) == 0
    assert _main_window_of_child(wine, probe, updater_pid)["visible"]
    assert program.fingerprint() == before


@pytest.mark.parametrize("stand_in", ["ends-at-once", "no-window"])
def test_an_update_whose_program_does_not_come_up_is_undone_and_the_old_one_started(
        wine, probe, build, program, http, private_key, tmp_path, stand_in):
    # The archive's Ravkit.exe is no Ravkit: one that ends at once (the probe, run without a
    # command), or one that runs without ever showing Ravkit's window (the stand-in game), which is
    # ended once the Updater's wait for the window is up.
    replacement = build.probe_exe if stand_in == "ends-at-once" else build.game_exe
    before = program.fingerprint()
    entries = {"Ravkit.exe": replacement.read_bytes(), "readme.txt": b"new readme\n", "data/new.dat": b"new"}
    archive = _archive(tmp_path, entries)
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key))
    process = start_updater(wine, program, items(http.url("/u.zip")))
    updater_pid = process.winpid()
    box = probe.dialog("提示信息", pid=updater_pid, timeout_ms=120000)
    assert box["text"] == UPDATE_DID_NOT_START
    assert program.fingerprint() == before, "the old files, exactly, before the box"
    assert not program.backup_folder.exists()
    assert not any(p["name"] == "Game.exe" for p in wine.processes()), "the program that did not come up is ended"
    probe.answer("提示信息", OK_BUTTON, pid=updater_pid)
    assert process.wait(deadline(20 + 30)) == 0
    assert _main_window_of_child(wine, probe, updater_pid)["visible"], "the old program runs"


def _updater_waiting_for_the_program(wine, probe, program, http, private_key, tmp_path, main_window, entries):
    """Ravkit running, the Updater started beside it with a signed archive of `entries`, until its
    log says it waits for Ravkit to end. Returns Ravkit, the Updater, its window and the folder's
    fingerprint from before."""
    archive = _archive(tmp_path, entries)
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key))
    ravkit = wine.start(program.root / "Ravkit.exe", cwd=program.root)
    main_window(ravkit, timeout_ms=20000)
    before = program.fingerprint()
    process = start_updater(wine, program, items(http.url("/u.zip")))
    window = updater_window(probe, process)
    wait_for_log(probe, window["hwnd"], LOG_WAITING, timeout=60)
    return ravkit, process, window, before


def test_no_file_is_placed_while_the_program_that_started_the_updater_runs(wine, probe, build, program, http,
                                                                           private_key, tmp_path, main_window):
    ravkit, process, window, before = _updater_waiting_for_the_program(
        wine, probe, program, http, private_key, tmp_path, main_window,
        {"readme.txt": b"new readme\n", "data/new.dat": b"new"})
    updater_pid = process.winpid()
    assert program.fingerprint() == before, "nothing placed while the program runs"
    assert process.alive()
    probe("kill", ravkit.winpid(), check=False)
    assert process.wait(deadline(60 + 30)) == 0
    restarted_program(wine, probe, updater_pid)
    assert (program.root / "readme.txt").read_bytes() == b"new readme\n"
    assert (program.root / "data" / "new.dat").read_bytes() == b"new"


# How long the Updater waits for the program that started it to end (kProgramEndWaitMs). Measured
# inside the machine that runs it, so a slow machine does not stretch it.
PROGRAM_END_WAIT = 60


def test_closing_the_window_while_the_updater_waits_for_the_program_cancels_at_once(
        wine, probe, build, program, http, private_key, tmp_path, main_window):
    ravkit, process, window, before = _updater_waiting_for_the_program(
        wine, probe, program, http, private_key, tmp_path, main_window, {"readme.txt": b"new readme\n"})
    closed = time.monotonic()
    probe("close", window["hwnd"])
    # The close ends the wait at once. A wait that went on turning over the queued close would end
    # only when its time was up, with the program still running all along: that time is kept inside
    # this machine and not stretched for a slow one, so neither is this bound, which lies well below
    # it and far above an immediate end.
    while process.alive() and time.monotonic() - closed < PROGRAM_END_WAIT / 2:
        time.sleep(0.2)
    assert not process.alive(), f"the Updater still waits {time.monotonic() - closed:.0f} s after the close"
    assert process.wait(deadline(5 + 30)) == 0
    assert ravkit.alive(), "the program was never asked to end"
    assert program.fingerprint() == before, "nothing placed"
    assert probe.maybe("dialog", "--title", "提示信息", "--timeout", 0) is None
    probe("kill", ravkit.winpid(), check=False)


def test_a_redirect_collects_no_cookie(wine, probe, program, http, private_key, tmp_path):
    # Both the archive and its statement are answered with a redirect that sets a cookie: the
    # Updater follows it, and no request carries the cookie back.
    archive = _archive(tmp_path, {"readme.txt": b"through a redirect"})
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
    archive = _archive(tmp_path, {"readme.txt": b"behind a slow statement"})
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


def test_closing_the_window_while_the_statement_is_fetched_cancels_the_update(wine, probe, program, http,
                                                                             private_key, tmp_path):
    # After the download has ended the window closes without a question; closed while the
    # statement is still on its way, nothing is installed and nothing is started, even though the
    # statement that arrives later is good.
    archive = _archive(tmp_path, {"readme.txt": b"never installed"})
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


def test_a_crafted_journal_line_never_reaches_outside_the_program_folder(wine, probe, program, http, tmp_path):
    # A journal left in the backup is trusted only for paths the install could have written: a line
    # that climbs out of the program folder is not acted on, the undo is not whole, and so nothing
    # is installed and the backup with its journal stays for the next try.
    victim = program.root.parent / "victim.txt"
    victim.write_bytes(b"outside the program folder")
    (program.backup_folder / "files").mkdir(parents=True)
    journal = "new\t..\\victim.txt\r\nnew\tC:\\victim.txt\r\nnew\t\\victim.txt\r\n".encode("gbk")
    (program.backup_folder / "journal.txt").write_bytes(journal)
    before = program.fingerprint()
    http.serve("/u.zip", status=404)
    process = start_updater(wine, program, items(http.url("/u.zip")))
    updater_pid = process.winpid()
    box = probe.dialog("提示信息", pid=updater_pid, timeout_ms=25000)
    assert box["text"] == EARLIER_NOT_RESTORED
    probe.answer("提示信息", OK_BUTTON, pid=updater_pid)
    assert process.wait(deadline(20 + 30)) == 0
    # The program is started again, and its own mending refuses the same lines, with its box.
    child = poll(lambda: next((p for p in wine.processes()
                               if p["name"].lower() == "ravkit.exe" and p["parent"] == updater_pid), None), 20, 0.3)
    assert child, "the program was not started again"
    assert probe.dialog("提示信息", pid=child["pid"], timeout_ms=20000)["text"] == INSTALL_NOT_MENDED
    probe("kill", child["pid"], check=False)
    assert victim.read_bytes() == b"outside the program folder"
    assert (program.backup_folder / "journal.txt").read_bytes() == journal
    assert program.fingerprint() == before
    assert http.requests == [], "nothing is downloaded over an install that was not put back"


def test_a_short_name_that_reaches_an_existing_file_or_folder_is_refused(wine, probe, program, http, private_key,
                                                                          tmp_path):
    # Where the file system makes 8.3 names, an entry named by an existing file's short name would
    # replace that file although the archive never names it; a folder's short name would write
    # into it. Either is refused before anything is placed.
    (program.root / "longname-settings.dat").write_bytes(b"an existing long-named file")
    (program.root / "long folder name").mkdir()
    (program.root / "long folder name" / "kept.txt").write_bytes(b"kept")
    short_file = probe.one("short-name", wine.winpath(program.root / "longname-settings.dat"))["short"]
    short_folder = probe.one("short-name", wine.winpath(program.root / "long folder name"))["short"]
    short_own = probe.one("short-name", wine.winpath(program.root / "升级文件"))["short"]
    assert short_file.lower() != "longname-settings.dat" and short_folder.lower() != "long folder name"
    before = program.fingerprint()
    updater_bytes = program.updater.read_bytes()
    for entry in (short_file, f"{short_folder}/new.txt", f"{short_own}/planted.txt"):
        archive = _archive(tmp_path, {"readme.txt": b"harmless", entry: b"through a short name"})
        http.serve("/u.zip", archive.read_bytes())
        http.serve("/u.zip.sig", sign(archive, private_key))
        process = start_updater(wine, program, items(http.url("/u.zip")))
        _refused_install(wine, probe, program, process, NAME_REFUSED)
        assert program.fingerprint() == before, entry
        assert program.updater.read_bytes() == updater_bytes
        assert not (program.root / "升级文件" / "planted.txt").exists()
    # Inside one archive too: a later entry named by an earlier one's short name is refused when
    # unpacking (the short name of a name is the same in any folder here).
    archive = _archive(tmp_path, {"longname-settings.dat": b"the entry the archive names",
                                  short_file: b"written over it through its short name"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key))
    process = start_updater(wine, program, items(http.url("/u.zip")))
    _refused_install(wine, probe, program, process, UNPACK_REFUSED)
    assert program.fingerprint() == before


@pytest.mark.parametrize("how", ["announced", "streamed"])
def test_a_download_beyond_the_size_limit_ends_and_leaves_nothing(wine, probe, build, program, http, private_key,
                                                                  tmp_path, how):
    # The build's limit (RAVKIT_UPDATE_MAX_MB): a longer announced length is refused before a byte
    # is written; a body without a length that grows past it is stopped and its file deleted.
    limit = int(_cache_value(build.root, "RAVKIT_UPDATE_MAX_MB")) << 20
    if how == "announced":
        http.serve("/u.zip", os.urandom(100_000), no_length=True, headers={"Content-Length": str(limit + 1)})
    else:
        http.serve("/u.zip", bytes(limit + (1 << 20)), no_length=True)
    before = program.fingerprint()
    process = start_updater(wine, program, items(http.url("/u.zip")))
    _failed_download(wine, probe, program, process)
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
    archive = _archive(tmp_path, {"big.bin": os.urandom(2_000_000)})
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


# -- the executable itself ------------------------------------------------------------------------

def test_update_exe_carries_its_version_icon_and_manifest(wine, probe, build):
    info = probe.one("version-info", wine.winpath(build.updater_exe))
    # The version of the program it belongs to: the one whose floor it holds.
    version = build.version_resource_text
    assert info["file_version"] == info["product_version"] == version
    assert info["file_version_fixed"] == info["product_version_fixed"] == version
    assert info["file_description"] == "软件升级程序"
    assert info["product_name"] == "升级插件"
    resources = probe("resources", wine.winpath(build.updater_exe))
    assert any(r["type"] == "#14" and r["name"] == "DEFAULT_ICON" for r in resources)
    manifest = next(r for r in resources if r["type"] == "#24")
    assert "Microsoft.Windows.Common-Controls" in manifest["text"] and "6.0.0.0" in manifest["text"]
    assert '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' in manifest["text"]
    updater_icons = {r["size"] for r in resources if r["type"] == "#3"}
    assert updater_icons, "update.exe has icon images of its own"

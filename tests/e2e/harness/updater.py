"""The Updater's scenarios' ground (updater/ holds them): its texts, the publisher's keys of the
build and signing, archives, a program folder like the one the main program leaves behind, and
running and watching update.exe's window."""
from __future__ import annotations

import hashlib
import io
import os
import shutil
import subprocess
import zipfile
from dataclasses import dataclass
from pathlib import Path
from typing import Optional

from .follow import WindowFollower
from .wine import deadline, poll


ROOT = Path(__file__).resolve().parents[3]
SIGN = ROOT / "tools" / "publisher" / "sign.sh"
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
WORK_FOLDER_NOT_OWN = ("上次升级没有完成，但“升级文件”中的工作文件夹不是本程序自己的文件夹（它是链接或文件），因此原来的文件没有恢复。\r\n"
                       "请移走它后再启动程序。")
LOG_WAITING = "等待 Ravkit.exe 退出后安装\r\n"
OK_BUTTON, CANCEL_BUTTON = "确定", "取消"


def sign_with_tool(archive: Path, key: Path, version: str = "3.3") -> bytes:
    """The release statement of `archive` as `version`, signed with `key` by the publisher's tool."""
    subprocess.run([str(SIGN), version, str(archive)], check=True, stdout=subprocess.DEVNULL,
                   env={**os.environ, "RAVKIT_PUBLISHER_KEY": str(key)})
    return archive.with_name(archive.name + ".sig").read_bytes()


def sign(archive: Path, key: Path, version: str = "3.3") -> bytes:
    """The release statement of `archive` as `version`, signed with `key`: the text the publisher's
    tool writes, whatever the version text (as an older tool that took any dotted number wrote it).
    One run of openssl, where the tool takes four and a shell (about a second of the emulated
    guest's processor): the scenarios that are about the tool run the tool itself."""
    statement = f"ravkit-release\nversion {version}\nsha256 {hashlib.sha256(archive.read_bytes()).hexdigest()}\n"
    signature = subprocess.run(["openssl", "dgst", "-sha256", "-sign", str(key),
                                "-passin", "file:" + os.environ["RAVKIT_KEY_PASSPHRASE_FILE"]], input=statement.encode(),
                               check=True, capture_output=True).stdout
    return (statement + f"signature {signature.hex()}\n").encode()


def serve_signed(http, archive: Path, key: Path) -> None:
    """Serves `archive` at /u.zip and its release statement, signed with `key`, beside it."""
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, key))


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


def size_text(total: int) -> str:
    hundredths = (total + 5) // 10
    text = f"{hundredths // 100}.{hundredths % 100:02d}".rstrip("0").rstrip(".")
    return text + "K"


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

    def holds(self, name: str, content: bytes) -> bool:
        """Whether the file `name` is there now with exactly `content`. An install moves files in
        and out: a file missing for a moment is not there yet, never an error of the scenario."""
        try:
            return (self.root / name).read_bytes() == content
        except FileNotFoundError:
            return False

    def fingerprint(self) -> dict:
        """Every file's hash and every folder under the program folder, 升级文件 left out."""
        result = {}
        for path in sorted(self.root.rglob("*")):
            relative = path.relative_to(self.root)
            if relative.parts[0] == "升级文件":
                continue
            result[relative.as_posix()] = "<folder>" if path.is_dir() else hashlib.sha256(path.read_bytes()).hexdigest()
        return result


FILE_ATTRIBUTE_READONLY = 0x1


def read_only(path: Path) -> None:
    """Makes a file read-only as Windows sees it: Wine reports a file that nobody may write as
    FILE_ATTRIBUTE_READONLY (and, run as root, still lets it be written, which Windows would not)."""
    path.chmod(0o444)


def make_program_folder(build, root: Path, updater: Optional[Path] = None) -> ProgramFolder:
    (root / "升级文件").mkdir(parents=True)
    shutil.copy2(build.ravkit_exe, root / "Ravkit.exe")
    (root / "readme.txt").write_text("old readme\n")
    (root / "data").mkdir()
    (root / "data" / "old.dat").write_bytes(b"old data" * 100)
    shutil.copy2(updater or build.updater_exe, root / "升级文件" / "update.exe")
    return ProgramFolder(root)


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


def archive_file(tmp_path: Path, entries: dict) -> Path:
    path = tmp_path / "u.zip"
    path.write_bytes(make_zip(entries))
    return path


def failed_download(wine, probe, program, process) -> None:
    """A download that fails shows the failure in the log, and the window stays until the user
    closes it; the close asks nothing (the download has ended: a question would keep the Updater
    running), and the program that started the Updater is started again, as nothing was
    installed."""
    window = updater_window(probe, process)
    updater_pid = process.winpid()
    log = wait_for_log(probe, window["hwnd"], LOG_FAILED)
    assert LOG_ENDED not in log
    assert window_state(probe, window["hwnd"]) is not None, "the window stays after the failure"
    assert no_program_started(wine), "nothing is started while the window is open"
    probe("close", window["hwnd"])
    assert process.wait(deadline(20 + 30)) == 0, "the close asked something"
    restarted_program(wine, probe, updater_pid)


def refused_install(wine, probe, program, process, message: str, downloaded: bool = True) -> None:
    """An install that is refused says so once, then starts the untouched program and ends. After
    a download the window shows its end and the download file is removed; a refusal before any
    download (`downloaded` False) has neither."""
    updater_pid = process.winpid()
    box = probe.dialog("提示信息", pid=updater_pid, timeout_ms=25000)
    assert box["text"] == message
    if downloaded:
        window = updater_window(probe, process)
        state = window_state(probe, window["hwnd"])
        assert state[ROW_OPERATION]["text"] == "下载结束" and LOG_ENDED in state[LOG_ID]["text"]
    probe.answer("提示信息", OK_BUTTON, pid=updater_pid)
    assert process.wait(deadline(20 + 30)) == 0
    restarted_program(wine, probe, updater_pid)
    if downloaded:
        assert not program.download_file.exists()


def interrupted_install(program: ProgramFolder) -> dict:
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


def main_window_of_restarted(wine, probe) -> dict:
    """The main window of the Ravkit.exe that a Ravkit started by the harness (which has ended)
    started again. Followed by what is always there to see, not by the ended one's id, which a
    quick end leaves no time to read: the harness starts programs from Linux (Windows parent 0), so
    the one Ravkit.exe with another parent is the restarted one. It is ended here."""
    def find():
        ravkits = [p for p in wine.processes() if p["name"].lower() == "ravkit.exe"]
        return ravkits if ravkits and all(p["parent"] != 0 for p in ravkits) else None
    found = poll(find, deadline(20), 0.3)
    assert found, "the program was not started again"
    try:
        assert len(found) == 1, f"one program started again: {found}"
        return probe.one("find-window", "--class", "RavkitMainWindow", "--pid", found[0]["pid"], "--timeout", 20000)
    finally:
        for p in found:
            probe("kill", p["pid"], check=False)


def main_window_of_child(wine, probe, parent: int) -> dict:
    """The main window of the Ravkit.exe that process `parent` started; that Ravkit is ended after
    the scenario by the harness's check for processes left behind, so it is ended here."""
    child = poll(lambda: next((p for p in wine.processes()
                               if p["name"].lower() == "ravkit.exe" and p["parent"] == parent), None), 20, 0.3)
    assert child, "the program was not started again"
    try:
        return probe.one("find-window", "--class", "RavkitMainWindow", "--pid", child["pid"], "--timeout", 20000)
    finally:
        probe("kill", child["pid"], check=False)


def updater_waiting_for_the_program(wine, probe, program, http, private_key, tmp_path, main_window, entries):
    """Ravkit running, the Updater started beside it with a signed archive of `entries`, until its
    log says it waits for Ravkit to end. Returns Ravkit, the Updater, its window and the folder's
    fingerprint from before."""
    archive = archive_file(tmp_path, entries)
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, private_key))
    ravkit = wine.start(program.root / "Ravkit.exe", cwd=program.root)
    main_window(ravkit, timeout_ms=20000)
    before = program.fingerprint()
    process = start_updater(wine, program, items(http.url("/u.zip")))
    window = updater_window(probe, process)
    wait_for_log(probe, window["hwnd"], LOG_WAITING, timeout=60)
    return ravkit, process, window, before


# How long the Updater waits for the program that started it to end (kProgramEndWaitMs). Measured
# inside the machine that runs it, so a slow machine does not stretch it.
PROGRAM_END_WAIT = 60

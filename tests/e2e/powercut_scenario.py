"""Power cut: the machine stops hard while the Updater places an update, then boots again and
Ravkit starts. The program folder must then hold exactly the old files or exactly the new ones.
Not part of the default run (the file name does not match test_*.py); scripts/powercut.sh runs it
in the emulated guest, one cut per two boots:

  RAVKIT_CUT_PHASE=cut    the folder is laid out on the cut disk (mounted at RAVKIT_CUT_ROOT), the
                          Updater installs a signed update, and the guest's kernel is made to reboot
                          at once (no sync, no unmount: what the guest had not flushed is lost) at
                          the moment RAVKIT_CUT_AT names:
                            "lines:N"   the install's journal holds N lines
                            "placed"    every file is placed, the installed program not yet up
                            "final"     the journal is gone: the install is final
                            "settled"   10 s after that, when the system has written back
  RAVKIT_CUT_PHASE=after  the next boot: Ravkit is started from the folder and comes up (it mends
                          an interrupted install first), then the folder is compared with the old
                          and the new files; the verdict goes to <build>/powercut/results.jsonl.
"""
from __future__ import annotations

import hashlib
import io
import json
import os
import shutil
import subprocess
import threading
import time
import zipfile
from pathlib import Path

import pytest

from http_server import HttpServer

ROOT = Path(__file__).resolve().parents[2]
SIGN = ROOT / "tools" / "publisher" / "sign.sh"
# The build's throwaway keys are encrypted under the tests' passphrase (scripts/build.sh).
os.environ.setdefault("RAVKIT_KEY_PASSPHRASE_FILE", str(ROOT / "tests" / "publisher" / "throwaway-passphrase.txt"))
TOKEN, TITLE = "调用凭证", "Ravkit升级"
FILES = 150  # data files the update replaces, so that placing takes a while and has many moments


def old_files(build) -> dict[str, bytes]:
    files = {"Ravkit.exe": build.ravkit_exe.read_bytes(), "readme.txt": b"old readme\n"}
    files.update({f"data/d{i:03}.dat": f"old {i} ".encode() * 300 for i in range(FILES)})
    return files


def new_files(build) -> dict[str, bytes]:
    files = {"Ravkit.exe": build.variant_exe("ravkit-3.3").read_bytes(),
             "readme.txt": b"new readme\n", "added.txt": b"a file the update adds\n"}
    files.update({f"data/d{i:03}.dat": f"new {i} ".encode() * 300 for i in range(FILES)})
    return files


def fingerprint_of(files: dict[str, bytes]) -> dict[str, str]:
    return {name: hashlib.sha256(data).hexdigest() for name, data in files.items()}


def fingerprint(folder: Path) -> dict[str, str]:
    """Every file under the program folder but the Updater's own folder."""
    return {p.relative_to(folder).as_posix(): hashlib.sha256(p.read_bytes()).hexdigest()
            for p in sorted(folder.rglob("*")) if p.is_file() and p.relative_to(folder).parts[0] != "升级文件"}


def folder(env_root: str) -> Path:
    return Path(env_root) / "游戏"


def test_cut(wine, probe, build, tmp_path):
    if os.environ.get("RAVKIT_CUT_PHASE") != "cut":
        pytest.fail("the cut runs only as scripts/powercut.sh starts it (RAVKIT_CUT_PHASE=cut)")
    program = folder(os.environ["RAVKIT_CUT_ROOT"])
    moment = os.environ["RAVKIT_CUT_AT"]
    if program.exists():
        shutil.rmtree(program)
    for name, data in old_files(build).items():
        (program / name).parent.mkdir(parents=True, exist_ok=True)
        (program / name).write_bytes(data)
    (program / "升级文件").mkdir()
    shutil.copy2(build.updater_exe, program / "升级文件" / "update.exe")
    os.sync()  # the old folder is on the disk before anything can be cut

    archive = tmp_path / "u.zip"
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in new_files(build).items():
            z.writestr(name, data)
    archive.write_bytes(buffer.getvalue())
    public = build.setting("RAVKIT_UPDATE_PUBKEY")
    key = Path(public).parent / "private.pem"
    subprocess.run([str(SIGN), "3.3", str(archive)], check=True, stdout=subprocess.DEVNULL,
                   env={**os.environ, "RAVKIT_PUBLISHER_KEY": str(key)})

    journal = program / "升级文件" / "e_backup" / "journal.txt"
    seen_journal = threading.Event()
    final_at: list[float] = []

    def due() -> bool:
        lines = journal.read_bytes().count(b"\n") if journal.exists() else 0
        if lines:
            seen_journal.set()
        if moment.startswith("lines:"):
            return lines >= int(moment.split(":", 1)[1])
        if moment == "placed":  # the data folder's files come last, in name order
            last = program / "data" / f"d{FILES - 1:03}.dat"
            return last.exists() and last.read_bytes().startswith(b"new")
        final = seen_journal.is_set() and not journal.exists()
        if final and not final_at:
            final_at.append(time.monotonic())
        if moment == "settled":
            return bool(final_at) and time.monotonic() - final_at[0] >= 10
        return final  # "final"

    def watch() -> None:
        while not due():
            time.sleep(0.005)
        now = fingerprint(program)
        state = ("old" if now == fingerprint_of(old_files(build))
                 else "new" if now == fingerprint_of(new_files(build)) else "mixed")
        print(f"\n== power cut at {moment}, the folder {state} as the guest sees it", flush=True)
        Path("/proc/sysrq-trigger").write_text("b")  # reboot at once: no sync, no unmount

    threading.Thread(target=watch, daemon=True).start()
    with HttpServer() as http:
        http.serve("/u.zip", archive.read_bytes())
        http.serve("/u.zip.sig", archive.with_name("u.zip.sig").read_bytes())
        updater = wine.start(program / "升级文件" / "update.exe",
                             [TOKEN, http.url("/u.zip"), TITLE, "运行", "Ravkit.exe", "update.zip", "说明"],
                             cwd=program)
        updater.wait(600)
        time.sleep(600)  # the cut comes before this ends
    raise AssertionError(f"the moment {moment} never came")


def test_after_cut(wine, probe, build):
    if os.environ.get("RAVKIT_CUT_PHASE") != "after":
        pytest.fail("the check after a cut runs only as scripts/powercut.sh starts it (RAVKIT_CUT_PHASE=after)")
    program = folder(os.environ["RAVKIT_CUT_ROOT"])
    moment = os.environ["RAVKIT_CUT_AT"]
    ravkit = wine.start(program / "Ravkit.exe", cwd=program)
    # Ravkit mends an interrupted install before its window shows, and when it put its own file
    # back it starts that one and ends: any Ravkit's window means the mending is over.
    window = None
    end = time.monotonic() + 240
    while window is None and time.monotonic() < end:
        window = probe.maybe("find-window", "--class", "RavkitMainWindow", "--timeout", 2000)
    assert window, "Ravkit did not come up"
    for p in wine.processes():
        if p["name"].lower() == "ravkit.exe":
            probe("kill", p["pid"], check=False)
    ravkit.wait(30)
    now = fingerprint(program)
    verdict = ("old" if now == fingerprint_of(old_files(build))
               else "new" if now == fingerprint_of(new_files(build)) else "mixed")
    backup = (program / "升级文件" / "e_backup").exists()
    result = {"moment": moment, "verdict": verdict, "backup_left": backup}
    if verdict == "mixed":
        old, new = fingerprint_of(old_files(build)), fingerprint_of(new_files(build))
        result["differs"] = sorted(n for n in set(now) | set(old) | set(new)
                                   if now.get(n) not in (old.get(n), new.get(n)) or n not in now)[:20]
    out = build.root / "powercut" / "results.jsonl"
    out.parent.mkdir(parents=True, exist_ok=True)
    with out.open("a") as f:
        f.write(json.dumps(result) + "\n")
    print(f"\n== after the cut at {moment}: {verdict}", flush=True)
    assert verdict in ("old", "new"), result
    assert not backup, "the mending leaves no backup"

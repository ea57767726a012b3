"""Hostile and broken updates under Wine: whatever the server, the archive or the journal holds, the
program folder stays exactly as it was."""
from __future__ import annotations

import os
import shutil
import sys
from pathlib import Path
from typing import Callable

import pytest

from harness import deadline, poll
from harness import updater as updater_texts
from harness.updater import (
    EARLIER_NOT_RESTORED, INSTALL_NOT_MENDED, NAME_REFUSED, OK_BUTTON, OLDER_REFUSED,
    SIGNATURE_REFUSED, UNPACK_REFUSED, VERSION_UNREADABLE, archive_file,
    failed_download, items, make_program_folder, refused_install, restarted_program, serve_signed, sign,
    start_updater
)


def hostile_dropped_every_time(http, tmp_path, key):
    # Every answer breaks off, and the server never resumes: each try starts again from 0.
    archive = archive_file(tmp_path, {"readme.txt": os.urandom(300_000)})
    http.serve("/u.zip", archive.read_bytes(), drop_after=100_000, ranges=False)
    http.serve("/u.zip.sig", sign(archive, key))
    return "failed"


def hostile_404_page(http, tmp_path, key):
    http.serve("/u.zip", status=404, body=b"<html><body>404 Not Found</body></html>")
    http.serve("/u.zip.sig", status=404, body=b"<html><body>404 Not Found</body></html>")
    return "failed"


def hostile_zip_slip(http, tmp_path, key):
    archive = archive_file(tmp_path, {
        "readme.txt": b"harmless first entry",
        "../evil.txt": b"outside the unpack folder",
        "..\\..\\evil.txt": b"outside the program folder",
        "data/../../../evil.txt": b"outside",
        "C:/evil.txt": b"drive letter",
        "/evil-absolute.txt": b"absolute",
    })
    serve_signed(http, archive, key)
    return UNPACK_REFUSED


def hostile_changed_after_signing(http, tmp_path, key):
    archive = archive_file(tmp_path, {"readme.txt": b"signed, then changed"})
    signature = sign(archive, key)
    data = bytearray(archive.read_bytes())
    data[len(data) // 2] ^= 0x01  # one bit of the signed bytes
    data = bytes(data)
    http.serve("/u.zip", data)
    http.serve("/u.zip.sig", signature)
    return SIGNATURE_REFUSED


def hostile_signature_error_page(http, tmp_path, key):
    archive = archive_file(tmp_path, {"readme.txt": b"signature behind an error page"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, key), status=500)
    return SIGNATURE_REFUSED


def hostile_older_release_replayed(http, tmp_path, key):
    # A release statement the publisher really signed, of a version not newer than this program
    # (3.2): an old archive offered again to roll the program back.
    archive = archive_file(tmp_path, {"readme.txt": b"an old release with known faults"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, key, version="3.2"))
    return OLDER_REFUSED


def hostile_version_with_two_points(http, tmp_path, key):
    archive = archive_file(tmp_path, {"readme.txt": b"3.3.1 read as 3.3"})
    http.serve("/u.zip", archive.read_bytes())
    http.serve("/u.zip.sig", sign(archive, key, "3.3.1"))
    return VERSION_UNREADABLE


def hostile_into_own_folder(http, tmp_path, key):
    # The Updater's own folder sits inside the program folder: an entry there would land on the
    # running update.exe, the live journal, the backup or the unpack folder.
    archive = archive_file(tmp_path, {
        "readme.txt": b"harmless first entry",
        "升级文件/planted.txt": b"inside the Updater's own folder",
        "升级文件/update.exe": b"MZ not the Updater",
        "升级文件/e_backup/journal.txt": "new\t..\\evil.txt\r\n".encode("gbk"),
    })
    serve_signed(http, archive, key)
    return NAME_REFUSED


# One end to end per box the Updater shows, and the downloads that fail. The rules behind the other
# refusals are tested where they live, without Windows: the archive's names, sizes, entries and
# data (tests/unit/updater_archive_test.cpp), the statement's form, its version and the archive it
# names (tests/unit/updater_logic_test.cpp); the publisher's check holds every release to them too.
# A signature by a key this build does not list is a row of the key table below; a missing
# signature is refused as the one behind an error page is, which is the stronger case (its bytes
# are good, only the status says they are no answer); an archive behind a 500 page fails as the
# 404 page does.
HOSTILE = [
    hostile_dropped_every_time, hostile_404_page, hostile_zip_slip, hostile_changed_after_signing,
    hostile_signature_error_page, hostile_older_release_replayed, hostile_into_own_folder,
    hostile_version_with_two_points,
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
        failed_download(wine, probe, program, process)
        if program.download_file.exists():
            assert b"<html>" not in program.download_file.read_bytes(), "an error page was kept as the archive"
    else:
        refused_install(wine, probe, program, process, outcome)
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
    program = make_program_folder(build, tmp_path / "游戏", updater=build.root / "updater" / "update_nokey.exe")
    before = program.fingerprint()
    archive = archive_file(tmp_path, {"readme.txt": b"properly signed"})
    serve_signed(http, archive, private_key)
    process = start_updater(wine, program, items(http.url("/u.zip")))
    refused_install(wine, probe, program, process, SIGNATURE_REFUSED)
    assert program.fingerprint() == before


# The publisher's keys: this build lists the current key and the next one; update_rotated is the
# build made after the current key was retired (the next key is its current one, a key after it
# its next one). Which Updater, signed by which key, installed or not.
KEY_ROTATION = [
    ("update.exe", "next", True),                # the next key, already accepted before it is used
    ("update.exe", "after-next", False),         # a key this build does not list
    ("update_rotated.exe", "after-next", True),  # the later build's new next key
    ("update_rotated.exe", "current", False),    # the retired key
]


@pytest.mark.parametrize("updater_name,key_name,installs", KEY_ROTATION,
                         ids=[f"{u.removesuffix('.exe')}-{k}" for u, k, _ in KEY_ROTATION])
def test_a_release_installs_only_when_the_updater_lists_its_key(wine, probe, build, http, private_key, tmp_path,
                                                                 updater_name, key_name, installs):
    keys = private_key.parent
    key = private_key if key_name == "current" else keys / key_name / "private.pem"
    program = make_program_folder(build, tmp_path / "游戏", updater=build.root / "updater" / updater_name)
    before = program.fingerprint()
    archive = archive_file(tmp_path, {"readme.txt": f"signed with the {key_name} key".encode()})
    serve_signed(http, archive, key)
    process = start_updater(wine, program, items(http.url("/u.zip")))
    if installs:
        updater_pid = process.winpid()
        assert process.wait(deadline(40 + 30)) == 0
        restarted_program(wine, probe, updater_pid)
        assert (program.root / "readme.txt").read_bytes() == f"signed with the {key_name} key".encode()
    else:
        refused_install(wine, probe, program, process, SIGNATURE_REFUSED)
        assert program.fingerprint() == before


sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "publisher"))
from releases import BAD_RELEASES, GOOD_FILES, check, keys_beside, release, write_files  # noqa: E402

# The first release of each box the Updater shows for it: the rules behind the others (too many
# entries, an archive changed after signing) are tested without Windows on the Updater's side and
# by the publisher's check on its own.
REFUSED_BY_THE_UPDATER = list({bad.updater: bad for bad in reversed(BAD_RELEASES) if bad.updater}.values())[::-1]


@pytest.fixture(scope="module")
def good_release(build, private_key, tmp_path_factory) -> tuple:
    """A release written by the publisher's tool with the build's keys, and those keys."""
    work = tmp_path_factory.mktemp("release")
    keys = keys_beside(private_key, work / "stranger")
    done = release(work / "out", write_files(work / "files", GOOD_FILES), keys.current, keys.accepted)
    assert done.returncode == 0, done.stdout + done.stderr
    return work / "out", keys


@pytest.mark.parametrize("bad", REFUSED_BY_THE_UPDATER, ids=[b.make.__name__ for b in REFUSED_BY_THE_UPDATER])
def test_a_release_the_publishers_check_refuses_the_updater_refuses_too(wine, probe, program, http, good_release,
                                                                        tmp_path, bad):
    good, keys = good_release
    folder = tmp_path / "release"
    shutil.copytree(good, folder)
    bad.make(folder, keys)
    judged = check(folder, keys.accepted, "--max-mb", str(bad.max_mb))
    assert judged.returncode == 1 and bad.refusal in judged.stdout, judged.stdout
    before = program.fingerprint()
    http.serve_folder(folder)
    process = start_updater(wine, program, items(http.url("/update.zip")))
    refused_install(wine, probe, program, process, getattr(updater_texts, bad.updater))
    assert program.fingerprint() == before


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
        archive = archive_file(tmp_path, {"readme.txt": b"harmless", entry: b"through a short name"})
        serve_signed(http, archive, private_key)
        process = start_updater(wine, program, items(http.url("/u.zip")))
        refused_install(wine, probe, program, process, NAME_REFUSED)
        assert program.fingerprint() == before, entry
        assert program.updater.read_bytes() == updater_bytes
        assert not (program.root / "升级文件" / "planted.txt").exists()
    # Inside one archive too: a later entry named by an earlier one's short name is refused when
    # unpacking (the short name of a name is the same in any folder here).
    archive = archive_file(tmp_path, {"longname-settings.dat": b"the entry the archive names",
                                  short_file: b"written over it through its short name"})
    serve_signed(http, archive, private_key)
    process = start_updater(wine, program, items(http.url("/u.zip")))
    refused_install(wine, probe, program, process, UNPACK_REFUSED)
    assert program.fingerprint() == before

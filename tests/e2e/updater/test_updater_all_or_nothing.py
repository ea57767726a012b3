"""All or nothing on the disk, under Wine: files in use, left backups and the start-up mending, an
update whose program does not come up, no file placed while the program runs."""
from __future__ import annotations

import json
import shutil
import time

import pytest

from harness import deadline, poll
from harness.updater import (
    COPY_NOT_PUT_BACK, COPY_REFUSED, FILE_ATTRIBUTE_READONLY, INSTALL_NOT_MENDED, OK_BUTTON, PROGRAM_END_WAIT,
    UNPACK_REFUSED, UPDATE_DID_NOT_START, WORK_FOLDER_NOT_OWN, archive_file, failed_download, interrupted_install, items,
    main_window_of_child, main_window_of_restarted, read_only, refused_install, restarted_program,
    serve_signed, start_updater, updater_waiting_for_the_program
)


def test_a_file_in_use_installs_nothing_and_every_replaced_file_comes_back(wine, probe, build, program, http,
                                                                         private_key, tmp_path):
    # The copy over the program folder is all or nothing: a file held open by another program
    # (no sharing) cannot be replaced, so every file already replaced is put back, every new file
    # removed, and the old program restarts with one box saying so.
    (program.root / "zz-held.dat").write_bytes(b"in use by another program")
    read_only(program.root / "readme.txt")  # replaced before the held file, and put back as it was
    entries = {"Ravkit.exe": build.ravkit_exe.read_bytes(), "readme.txt": b"new readme\n",
               "data/old.dat": b"new data", "data/maps/new.map": b"a new file in a new folder",
               "new.txt": b"a new file", "zz-held.dat": b"cannot be written"}
    archive = archive_file(tmp_path, entries)
    serve_signed(http, archive, private_key)
    before = program.fingerprint()
    holder = wine.start(build.probe_exe, ["hold", wine.winpath(program.root / "zz-held.dat"), 180000])
    assert poll(lambda: "held" in holder.stdout(), 20, 0.1), holder.stdout()

    process = start_updater(wine, program, items(http.url("/u.zip")))
    refused_install(wine, probe, program, process, COPY_REFUSED)
    holder.kill()
    assert program.fingerprint() == before
    assert probe.one("attributes", wine.winpath(program.root / "readme.txt"))["attributes"] & FILE_ATTRIBUTE_READONLY
    assert not program.backup_folder.exists()


def test_an_unpack_folder_that_is_a_link_is_refused(wine, probe, build, program, http, private_key, tmp_path):
    # The unpack folder made a link to another folder: nothing is written through it.
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (elsewhere / "mine.txt").write_bytes(b"not the Updater's to empty")
    program.unpack_folder.symlink_to(elsewhere, target_is_directory=True)
    archive = archive_file(tmp_path, {"readme.txt": b"new readme"})
    serve_signed(http, archive, private_key)
    before = program.fingerprint()
    process = start_updater(wine, program, items(http.url("/u.zip")))
    refused_install(wine, probe, program, process, UNPACK_REFUSED)
    assert sorted(p.name for p in elsewhere.iterdir()) == ["mine.txt"]
    assert program.fingerprint() == before


def test_a_work_folder_that_is_a_link_is_neither_downloaded_into_nor_emptied(wine, probe, program, http,
                                                                           private_key, tmp_path):
    # The work folder the archive is downloaded into made a link to another folder: nothing is
    # fetched, and the file of the same name behind the link is neither replaced nor deleted.
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (elsewhere / "temp1.zip").write_bytes(b"another program's temp1.zip")
    program.download_file.parent.symlink_to(elsewhere, target_is_directory=True)
    archive = archive_file(tmp_path, {"readme.txt": b"new readme"})
    serve_signed(http, archive, private_key)
    before = program.fingerprint()
    process = start_updater(wine, program, items(http.url("/u.zip")))
    refused_install(wine, probe, program, process, UNPACK_REFUSED, downloaded=False)
    assert http.requests_for("/u.zip") == [], "nothing is downloaded"
    assert sorted(p.name for p in elsewhere.iterdir()) == ["temp1.zip"]
    assert (elsewhere / "temp1.zip").read_bytes() == b"another program's temp1.zip"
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
    failed_download(wine, probe, program, process)
    assert program.fingerprint() == before
    assert not program.backup_folder.exists()


def test_the_program_mends_an_interrupted_install_at_start_up_without_a_word(wine, probe, program, main_window):
    # No update is offered after a crash that already placed the new Ravkit.exe, so the Updater
    # never runs again: the program itself puts the old files back before its window shows.
    before = interrupted_install(program)
    process = wine.start(program.root / "Ravkit.exe", cwd=program.root)
    # The install had replaced Ravkit.exe itself: the old one is put back and started in its place.
    assert process.wait(deadline(30 + 30)) == 0
    assert probe.maybe("dialog", "--title", "提示信息", "--timeout", 0) is None, "not a word"
    again = main_window_of_restarted(wine, probe)
    assert again["visible"]
    assert program.fingerprint() == before
    assert not program.backup_folder.exists()


@pytest.mark.parametrize("linked", ["e_aside", "e_backup", "升级文件"])
def test_the_start_up_follows_no_work_folder_that_is_a_link(wine, probe, program, main_window, tmp_path, linked):
    # Whoever can write the program's folder can make a work folder a link to another folder: the
    # start-up, which empties the folder of set-aside images and removes a backup without journal,
    # then deletes nothing behind it. A backup that is a link is not this install's: it says why.
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (elsewhere / "mine.txt").write_bytes(b"not Ravkit's to delete")
    work = program.root / "升级文件"
    if linked == "升级文件":
        # The whole Updater folder elsewhere, with work folders of its own.
        for name in ("e_aside", "e_backup"):
            (elsewhere / name).mkdir()
            (elsewhere / name / "mine.txt").write_bytes(b"not Ravkit's to delete")
        (work / "update.exe").rename(elsewhere / "update.exe")
        work.rmdir()
        work.symlink_to(elsewhere, target_is_directory=True)
    else:
        (work / linked).symlink_to(elsewhere, target_is_directory=True)
    kept = sorted(str(p.relative_to(elsewhere)) for p in elsewhere.rglob("*"))
    before = program.fingerprint()
    process = wine.start(program.root / "Ravkit.exe", cwd=program.root)
    if linked == "e_backup":
        box = probe.dialog("提示信息", pid=process.winpid(), timeout_ms=20000)
        assert box["text"] == WORK_FOLDER_NOT_OWN
        probe.answer("提示信息", OK_BUTTON, pid=process.winpid())
    assert main_window(process, timeout_ms=20000)["visible"]
    if linked != "e_backup":
        assert probe.maybe("dialog", "--title", "提示信息", "--pid", process.winpid(), "--timeout", 0) is None
    assert sorted(str(p.relative_to(elsewhere)) for p in elsewhere.rglob("*")) == kept, "nothing behind the link went"
    assert (elsewhere / "mine.txt").read_bytes() == b"not Ravkit's to delete"
    assert program.fingerprint() == before
    probe("kill", process.winpid(), check=False)


def test_an_interrupted_install_is_not_mended_through_a_work_folder_that_is_a_link(wine, probe, program,
                                                                                    main_window, tmp_path):
    # The attack: a journal that replaced Ravkit.exe, and the folder its running image is renamed
    # into made a link to another folder. Mending would move the running program there. Nothing of
    # the install is touched, and a box says why before the window shows.
    interrupted_install(program)
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (program.root / "升级文件" / "e_aside").symlink_to(elsewhere, target_is_directory=True)
    half = program.fingerprint()
    process = wine.start(program.root / "Ravkit.exe", cwd=program.root)
    box = probe.dialog("提示信息", pid=process.winpid(), timeout_ms=20000)
    assert box["text"] == WORK_FOLDER_NOT_OWN
    probe.answer("提示信息", OK_BUTTON, pid=process.winpid())
    assert main_window(process, timeout_ms=20000)["visible"], "the program runs on"
    assert list(elsewhere.iterdir()) == [], "nothing was moved behind the link"
    assert program.fingerprint() == half, "nothing of the install was put back"
    assert (program.backup_folder / "journal.txt").exists(), "the backup stays for a start that can mend it"
    probe("kill", process.winpid(), check=False)


def test_every_change_of_an_install_stays_in_the_program_folder_and_goes_through_no_link(wine, build, tmp_path):
    # The install's own file system, as both programs use it, confined to a program folder in which
    # a folder has become a link to another one (as one renamed away and replaced after the copy
    # checked its names): every change through the link, or out of the folder, is refused right
    # before it is made, and nothing behind the link changes; changes inside are made.
    root = tmp_path / "program"
    (root / "own").mkdir(parents=True)
    elsewhere = tmp_path / "elsewhere"
    (elsewhere / "sub").mkdir(parents=True)
    (elsewhere / "victim.txt").write_bytes(b"not the install's")
    (elsewhere / "sub" / "kept.txt").write_bytes(b"not the install's")
    (root / "link").symlink_to(elsewhere, target_is_directory=True)
    behind = {str(p.relative_to(elsewhere)): p.read_bytes() if p.is_file() else None for p in elsewhere.rglob("*")}
    process = wine.start(build.helper_exe("platform_check"), ["confined", wine.winpath(root)])
    assert process.wait(deadline(30)) == 0, process.stdout()
    lines = [json.loads(line) for line in process.stdout().splitlines() if line.startswith("{")]
    made = {line["change"]: line["made"] for line in lines if "change" in line}
    assert made == {
        "create-own": True, "create-through-link": False, "append-own": True, "append-through-link": False,
        "copy-through-link": False, "move-through-link": False, "move-through-dots": False,
        "move-out-of-link": False, "remove-through-link": False, "remove-tree-through-link": False,
        "create-outside": False, "move-through-own-dots": True, "remove-own": True,
    }
    assert {str(p.relative_to(elsewhere)): p.read_bytes() if p.is_file() else None
            for p in elsewhere.rglob("*")} == behind, "nothing behind the link changed"
    assert not (tmp_path / "outside-made").exists()
    assert sorted(p.name for p in (root / "own").rglob("*")) == ["made"]


def test_an_install_that_cannot_be_mended_says_so_once_and_keeps_its_backup(wine, probe, build, program,
                                                                             main_window):
    before = interrupted_install(program)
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
    assert process.wait(deadline(30 + 30)) == 0
    assert main_window_of_restarted(wine, probe)["visible"]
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
    archive = archive_file(tmp_path, entries)
    serve_signed(http, archive, private_key)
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
    assert main_window_of_child(wine, probe, updater_pid)["visible"]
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
    archive = archive_file(tmp_path, entries)
    serve_signed(http, archive, private_key)
    process = start_updater(wine, program, items(http.url("/u.zip")))
    updater_pid = process.winpid()
    box = probe.dialog("提示信息", pid=updater_pid, timeout_ms=120000)
    assert box["text"] == UPDATE_DID_NOT_START
    assert program.fingerprint() == before, "the old files, exactly, before the box"
    assert not program.backup_folder.exists()
    assert not any(p["name"] == "Game.exe" for p in wine.processes()), "the program that did not come up is ended"
    probe.answer("提示信息", OK_BUTTON, pid=updater_pid)
    assert process.wait(deadline(20 + 30)) == 0
    assert main_window_of_child(wine, probe, updater_pid)["visible"], "the old program runs"


def test_no_file_is_placed_while_the_program_that_started_the_updater_runs(wine, probe, build, program, http,
                                                                           private_key, tmp_path, main_window):
    ravkit, process, window, before = updater_waiting_for_the_program(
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


def test_closing_the_window_while_the_updater_waits_for_the_program_cancels_at_once(
        wine, probe, build, program, http, private_key, tmp_path, main_window):
    ravkit, process, window, before = updater_waiting_for_the_program(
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


def test_only_the_program_the_install_started_can_make_it_final(wine, probe, build, program, http, private_key,
                                                               tmp_path):
    # The archive's Ravkit.exe never comes up (the stand-in game). Meanwhile another copy of Ravkit
    # in the same folder, under another name, starts and comes up as usual: its window is no sign
    # that the installed program works, and the install is still undone.
    shutil.copy2(build.ravkit_exe, program.root / "Other.exe")
    before = program.fingerprint()
    entries = {"Ravkit.exe": build.game_exe.read_bytes(), "readme.txt": b"new readme\n"}
    archive = archive_file(tmp_path, entries)
    serve_signed(http, archive, private_key)
    process = start_updater(wine, program, items(http.url("/u.zip")))
    updater_pid = process.winpid()
    placed = poll(lambda: program.holds("Ravkit.exe", entries["Ravkit.exe"]), 90, 0.2)
    assert placed, "the broken program was placed"
    other = wine.start(program.root / "Other.exe", cwd=program.root)
    assert probe.one("find-window", "--class", "RavkitMainWindow", "--pid", other.winpid(), "--timeout", 30000)
    box = probe.dialog("提示信息", pid=updater_pid, timeout_ms=120000)
    assert box["text"] == UPDATE_DID_NOT_START
    assert program.fingerprint() == before, "the old files, exactly"
    probe("kill", other.winpid(), check=False)
    probe.answer("提示信息", OK_BUTTON, pid=updater_pid)
    assert process.wait(deadline(20 + 30)) == 0
    probe("kill", main_window_of_child(wine, probe, updater_pid)["pid"], check=False)


def test_a_ravkit_running_from_another_folder_does_not_undo_a_good_install(wine, probe, build, program, http,
                                                                          private_key, tmp_path):
    # One Ravkit at a time: the installed program finds the other one and says so, as any second
    # start does. Its files work all the same, and the install stands.
    elsewhere = tmp_path / "another copy"
    elsewhere.mkdir()
    shutil.copy2(build.ravkit_exe, elsewhere / "Ravkit.exe")
    running = wine.start(elsewhere / "Ravkit.exe", cwd=elsewhere)
    probe.one("find-window", "--class", "RavkitMainWindow", "--pid", running.winpid(), "--timeout", 30000)
    entries = {"Ravkit.exe": build.ravkit_exe.read_bytes(), "readme.txt": b"new readme\n"}
    archive = archive_file(tmp_path, entries)
    serve_signed(http, archive, private_key)
    process = start_updater(wine, program, items(http.url("/u.zip")))
    updater_pid = process.winpid()
    assert process.wait(deadline(60 + 30)) == 0, "no box: the install stands"
    assert (program.root / "readme.txt").read_bytes() == b"new readme\n"
    assert not program.backup_folder.exists(), "made final"
    restarted = next(p for p in wine.processes() if p["name"].lower() == "ravkit.exe" and p["parent"] == updater_pid)
    box = probe.dialog("提示信息", pid=restarted["pid"], timeout_ms=30000)
    assert box["text"] == "程序已运行，请确定！"
    probe.answer("提示信息", OK_BUTTON, pid=restarted["pid"])
    probe("kill", running.winpid(), check=False)

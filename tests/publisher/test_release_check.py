"""tools/publisher/release.sh and its release check, natively: a good release is written and
passes; each of a publisher's mistakes is refused with a line that names the file, the entry or the
value and the rule; release.sh writes nothing for a release it refuses."""
from __future__ import annotations

import os
import shutil
import sys
import zipfile
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
from releases import (BAD_RELEASES, GOOD_FILES, MANIFEST, Keys, check, make_key, public,  # noqa: E402
                      release, write_files)


@pytest.fixture(scope="module")
def keys(tmp_path_factory) -> Keys:
    folder = tmp_path_factory.mktemp("keys")
    return Keys(make_key(folder / "current"), make_key(folder / "next"), make_key(folder / "stranger"))


@pytest.fixture(scope="module")
def accepted(keys) -> list:
    return keys.accepted


@pytest.fixture(scope="module")
def good(tmp_path_factory, keys, accepted) -> Path:
    work = tmp_path_factory.mktemp("good")
    key_before = keys.current.read_bytes()
    done = release(work / "out", write_files(work / "files", GOOD_FILES), keys.current, accepted)
    assert done.returncode == 0, done.stdout + done.stderr
    assert keys.current.read_bytes() == key_before
    return work / "out"


def test_a_good_release_holds_the_three_files_in_the_forms_read(good, keys, accepted):
    assert sorted(p.name for p in good.iterdir()) == sorted(["update.zip", "update.zip.sig", MANIFEST])
    manifest = (good / MANIFEST).read_text(encoding="utf-8")
    assert manifest.startswith('<?xml version="1.0" encoding="UTF-8"?>\n<最新版本>')
    for value in ('版本号="3.3"', '升级说明="修复若干问题"', '下载地址="http://127.0.0.1:18765/update.zip"',
                  '文件标题="红警2共和国之辉升级包"', '文件名="update.zip"'):
        assert value in manifest
    statement = (good / "update.zip.sig").read_text().splitlines()
    assert statement[:2] == ["ravkit-release", "version 3.3"]
    for path in good.iterdir():
        assert b"PRIVATE KEY" not in path.read_bytes(), f"{path.name} carries the private key"
    with zipfile.ZipFile(good / "update.zip") as z:
        assert sorted(z.namelist()) == ["maps/新地图.map", "readme.txt", "sounds/"]
        assert z.read("maps/新地图.map") == GOOD_FILES["maps/新地图.map"]
    done = check(good, accepted)
    assert (done.returncode, done.stdout.splitlines()[-1]) == (0, f"ok: {good} would be offered and installed")


@pytest.mark.parametrize("bad", BAD_RELEASES, ids=[b.make.__name__ for b in BAD_RELEASES])
def test_each_mistake_is_refused_naming_what_and_why(good, keys, accepted, tmp_path, bad):
    folder = tmp_path / "release"
    shutil.copytree(good, folder)
    bad.make(folder, keys)
    done = check(folder, accepted, "--max-mb", str(bad.max_mb))
    assert done.returncode == 1, done.stdout
    assert any(line.startswith(bad.refusal) for line in done.stdout.splitlines()), done.stdout
    assert done.stdout.splitlines()[-1].startswith("refused: ")


def test_the_same_folder_passes_with_the_limit_it_fits(good, accepted):
    # The limit case above is refused for its size alone: the good release fits 1 MiB.
    assert check(good, accepted, "--max-mb", "1").returncode == 0


def test_a_release_not_newer_than_the_installed_version_is_refused(good, accepted):
    done = check(good, accepted, "--installed", "3.3")
    assert done.returncode == 1
    assert "update.zip.sig: version 3.3: not newer than the installed version" in done.stdout
    assert check(good, accepted, "--installed", "3.21").returncode == 0


def test_a_release_signed_with_the_next_key_passes_only_where_that_key_is_accepted(tmp_path, keys, accepted):
    files = write_files(tmp_path / "files", GOOD_FILES)
    done = release(tmp_path / "out", files, keys.next, accepted)
    assert done.returncode == 0, done.stdout + done.stderr
    refused = check(tmp_path / "out", [public(keys.current)])
    assert refused.returncode == 1 and "not made by any of the accepted publisher keys" in refused.stdout


@pytest.mark.parametrize("notes,title", [
    ("第一行\n第二行 & <更多>", "红警2 共和国之辉 升级包"),  # a line break, XML's characters, spaces in the title
    ("", "升级包"),                                         # no notes at all
])
def test_values_that_read_back_in_place_pass(tmp_path, keys, accepted, notes, title):
    files = write_files(tmp_path / "files", GOOD_FILES)
    done = release(tmp_path / "out", files, keys.current, accepted, notes=notes, extra=("--title", title))
    assert done.returncode == 0, done.stdout + done.stderr


def test_notes_the_command_line_cuts_pass_with_a_warning(tmp_path, keys, accepted):
    files = write_files(tmp_path / "files", GOOD_FILES)
    done = release(tmp_path / "out", files, keys.current, accepted, notes="说明" * 20_000)
    assert done.returncode == 0, done.stdout + done.stderr
    assert f"{MANIFEST}: 最新版本/版本信息 升级说明: warning: too long for the Updater's command line" in done.stdout


@pytest.mark.parametrize("files,version,expected", [
    ({"升级文件/update.exe": b"MZ"}, "3.3", 'update.zip: entry "升级文件/update.exe": lies under the Updater\'s own folder'),
    ({"CON.txt": b"device"}, "3.3", 'update.zip: entry "CON.txt": a name the Updater refuses'),
    ({"readme.txt": b"fine"}, "3.10", "VERSION '3.10' is not a release version"),
])
def test_release_writes_nothing_for_a_release_it_refuses(tmp_path, keys, accepted, files, version, expected):
    done = release(tmp_path / "out", write_files(tmp_path / "files", files), keys.current, accepted, version=version)
    assert done.returncode != 0
    assert expected in done.stdout + done.stderr
    assert not (tmp_path / "out").exists()


def test_release_refuses_a_call_without_the_accepted_keys(tmp_path, keys):
    done = release(tmp_path / "out", write_files(tmp_path / "files", GOOD_FILES), keys.current, [])
    assert done.returncode == 2 and "--accept" in done.stderr
    assert not (tmp_path / "out").exists()


@pytest.mark.parametrize("link_name,target_kind", [
    ("passwd", "file"),          # a file that points outside the folder: its content would ship
    ("maps/more", "folder"),     # a folder that points outside: every file under it would ship
])
def test_a_link_in_the_release_folder_is_refused_by_name_and_nothing_is_written(tmp_path, keys, accepted,
                                                                               link_name, target_kind):
    outside = tmp_path / "outside"
    outside.mkdir()
    (outside / "secret.txt").write_bytes(b"not for release")
    files = write_files(tmp_path / "files", GOOD_FILES)
    (files / link_name).symlink_to(outside / "secret.txt" if target_kind == "file" else outside)
    done = release(tmp_path / "out", files, keys.current, accepted)
    assert done.returncode != 0, done.stdout
    assert f"release.sh: {files / link_name}: a symbolic link; a release folder holds files and folders only" \
        in done.stderr, done.stderr
    assert not (tmp_path / "out").exists()


# Characters a shell or a sed program would take for its own, in each value release.sh is given.
# "|w PWNED|" ends a sed substitution early and gives it the flag that writes a file.
AWKWARD = ["a|b", "a|w PWNED|", "a;touch PWNED;b", "a$(touch PWNED)b", "a\nb", "a'b\"c"]


@pytest.mark.parametrize("awkward", AWKWARD, ids=["bar", "sed-flag", "semicolon", "command", "newline", "quotes"])
@pytest.mark.parametrize("where", ["out", "files", "notes"])
def test_values_are_data_never_program_text(tmp_path, keys, accepted, awkward, where):
    work = tmp_path / "w"
    work.mkdir()
    files = write_files(work / (f"files {awkward}" if where == "files" else "files"), GOOD_FILES)
    out = work / (f"out {awkward}" if where == "out" else "out")
    notes = f"说明 {awkward}" if where == "notes" else "修复若干问题"
    done = subprocess_in(work, lambda: release(out, files, keys.current, accepted, notes=notes))
    assert not list(work.rglob("PWNED*")) and not list(Path.cwd().glob("PWNED*")), "a value ran as a command"
    if where == "notes" and '"' in awkward:
        # A double quote in a manifest value is refused (the update check offers nothing then).
        assert done.returncode == 1 and "holds a double quote" in done.stdout, done.stdout + done.stderr
        assert not out.exists()
        return
    assert done.returncode == 0, done.stdout + done.stderr
    assert sorted(p.name for p in out.iterdir()) == sorted(["update.zip", "update.zip.sig", MANIFEST])
    # The check's report names the folder written, spelled as given.
    assert f"ok: {out} would be offered and installed" in done.stdout, done.stdout


def subprocess_in(folder: Path, run):
    """Runs `run()` with `folder` as the current folder, where a stray command would leave its file."""
    before = Path.cwd()
    os.chdir(folder)
    try:
        return run()
    finally:
        os.chdir(before)


def test_keys_are_made_encrypted_and_never_without_a_passphrase(tmp_path, keys):
    import subprocess
    from releases import MAKE_KEYS
    text = keys.current.read_text()
    assert "BEGIN ENCRYPTED PRIVATE KEY" in text and "BEGIN PRIVATE KEY" not in text and "BEGIN EC PRIVATE" not in text
    # No passphrase at all (no setting, no terminal): one line, and no key written.
    environment = {k: v for k, v in os.environ.items() if not k.startswith("RAVKIT_KEY_PASSPHRASE")}
    made = subprocess.run([str(MAKE_KEYS), str(tmp_path / "k")], capture_output=True, text=True, env=environment,
                          stdin=subprocess.DEVNULL, start_new_session=True)
    assert made.returncode != 0
    assert made.stderr.strip().splitlines() == [
        "make-keys.sh: no passphrase: set RAVKIT_KEY_PASSPHRASE_FILE, or run it on a terminal"]
    assert not (tmp_path / "k" / "private.pem").exists()


@pytest.mark.parametrize("given", ["wrong", "unreadable file"])
def test_a_wrong_passphrase_refuses_the_release_and_writes_nothing(tmp_path, keys, accepted, given):
    files = write_files(tmp_path / "files", GOOD_FILES)
    wrong = tmp_path / "wrong.txt"
    wrong.write_text("not the passphrase\n")
    setting = str(wrong) if given == "wrong" else str(tmp_path / "missing.txt")
    done = release(tmp_path / "out", files, keys.current, accepted,
                   environment={"RAVKIT_KEY_PASSPHRASE_FILE": setting})
    assert done.returncode != 0
    line = (f"release.sh: {keys.current}: the passphrase does not open this private key; nothing written"
            if given == "wrong" else
            f"release.sh: {setting}: the passphrase file (RAVKIT_KEY_PASSPHRASE_FILE) cannot be read")
    assert done.stderr.strip().splitlines() == [line], done.stderr
    assert not (tmp_path / "out").exists()

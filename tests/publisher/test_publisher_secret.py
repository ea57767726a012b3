"""The publisher's private key and its passphrase: the passphrase reaches openssl alone (on a file
descriptor, never in an environment or on a command line), and is read after everything else is
made; keys are made under a long passphrase and many rounds of key derivation; sign.sh signs only
with an encrypted key, over a statement whose hash line is the archive's SHA-256 whatever its name;
release.sh refuses one key given as both the current and the next, and ships a hard link as a file
of its own."""
from __future__ import annotations

import hashlib
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import zipfile
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
from releases import CHECK, GOOD_FILES, MAKE_KEYS, ROOT, make_key, public, release, write_files  # noqa: E402

SIGN = ROOT / "tools" / "publisher" / "sign.sh"
PASSPHRASE_FILE = Path(os.environ["RAVKIT_KEY_PASSPHRASE_FILE"])
PASSPHRASE = PASSPHRASE_FILE.read_text().splitlines()[0]
# The rounds of PBKDF2 a key is made with; openssl's own default is 2048.
ROUNDS = 600_000


@pytest.fixture(scope="module")
def keys(tmp_path_factory):
    folder = tmp_path_factory.mktemp("keys")
    return make_key(folder / "current"), make_key(folder / "next")


def without_passphrase_settings() -> dict:
    return {k: v for k, v in os.environ.items() if not k.startswith("RAVKIT_KEY_PASSPHRASE")}


def sign(archive: Path, key: Path, version: str = "3.3", environment: dict | None = None):
    return subprocess.run([str(SIGN), version, str(archive)], capture_output=True, text=True,
                          env={**os.environ, "RAVKIT_PUBLISHER_KEY": str(key), **(environment or {})},
                          stdin=subprocess.DEVNULL, start_new_session=True)


# ---- spies: every program a tool starts, recorded with its command line and environment ---------

SPIED = ["openssl", "python3", "osslsigncode", "sha256sum", "od", "cut", "tr", "grep", "cp", "mkdir", "mktemp", "find",
         "ls", "rm", "mv", "sed", "chmod"]


def spies(folder: Path, log: Path, replace: dict | None = None) -> dict:
    """A folder of programs named as the real ones that append their command line and environment
    to `log` and then run the real program (or `replace[name]`, a shell text, instead); the
    environment that puts them first."""
    folder.mkdir()
    for name in SPIED:
        real = shutil.which(name)
        run = (f"os.execv('/bin/sh', ['/bin/sh', '-c', {replace[name]!r}])" if replace and name in replace
               else f"os.execv({real!r}, [{real!r}] + sys.argv[1:])")
        (folder / name).write_text(
            "#!/usr/bin/python3\nimport json, os, sys\n"
            # One write to a file opened for appending: the lines of programs in one pipeline never mix.
            f"log = os.open({str(log)!r}, os.O_WRONLY | os.O_APPEND | os.O_CREAT)\n"
            "os.write(log, (json.dumps({'argv': sys.argv, 'env': dict(os.environ)}) + '\\n').encode())\n"
            "os.close(log)\n" + run + "\n")
        (folder / name).chmod(0o755)
    check = folder / "release-check"
    check.write_text(f"#!/bin/sh\nexec {folder / 'python3'} -c 'import os, sys; os.execv(sys.argv[1], sys.argv[1:])' "
                     f"{CHECK} \"$@\"\n")
    check.chmod(0o755)
    return {"PATH": f"{folder}:{os.environ['PATH']}", "RAVKIT_RELEASE_CHECK": str(check)}


def records(log: Path) -> list[dict]:
    return [json.loads(line) for line in log.read_text().splitlines()] if log.exists() else []


def program(record: dict) -> str:
    return Path(record["argv"][0]).name


def assert_secret_reaches_openssl_alone(log: Path, key: Path) -> None:
    seen = records(log)
    assert any(program(r) == "openssl" for r in seen), "nothing was recorded"
    for record in seen:
        name, argv, env = program(record), record["argv"], record["env"]
        for value in [*argv, *env.values()]:
            assert PASSPHRASE not in value, f"{name} was handed the passphrase: {argv}"
            assert str(PASSPHRASE_FILE) not in value, f"{name} was handed the passphrase's file: {argv}"
        for value in env.values():
            assert str(key) not in value, f"{name} inherited the private key's path"
        if name != "openssl":
            assert not any(str(key) in value for value in argv), f"{name} was handed the private key: {argv}"
        elif any(a.startswith("-pass") for a in argv):
            given = argv[argv.index(next(a for a in argv if a.startswith("-pass"))) + 1]
            assert re.fullmatch(r"fd:\d+", given), f"openssl was handed the passphrase as {given}"


def test_sign_hands_the_passphrase_to_openssl_alone(tmp_path, keys):
    (tmp_path / "update.zip").write_bytes(b"an archive")
    log = tmp_path / "log"
    done = sign(tmp_path / "update.zip", keys[0], environment=spies(tmp_path / "spies", log))
    assert done.returncode == 0, done.stderr
    assert_secret_reaches_openssl_alone(log, keys[0])


def test_release_makes_everything_first_and_hands_the_passphrase_to_openssl_alone(tmp_path, keys):
    log = tmp_path / "log"
    files = write_files(tmp_path / "files", GOOD_FILES)
    done = release(tmp_path / "out", files, keys[0], [public(k) for k in keys],
                   environment=spies(tmp_path / "spies", log))
    assert done.returncode == 0, done.stdout + done.stderr
    assert_secret_reaches_openssl_alone(log, keys[0])
    # Asked last: the passphrase is first used after the archive is made.
    seen = records(log)
    first_use = next(i for i, r in enumerate(seen) if program(r) == "openssl" and "-passin" in r["argv"])
    assert any(program(r) == "python3" for r in seen[:first_use]), [r["argv"][:3] for r in seen]


def test_a_wrong_passphrase_is_found_after_the_archive_is_made(tmp_path, keys):
    log = tmp_path / "log"
    wrong = tmp_path / "wrong.txt"
    wrong.write_text("not the passphrase of this key\n")
    files = write_files(tmp_path / "files", GOOD_FILES)
    done = release(tmp_path / "out", files, keys[0], [public(k) for k in keys],
                   environment={**spies(tmp_path / "spies", log), "RAVKIT_KEY_PASSPHRASE_FILE": str(wrong)})
    assert done.returncode == 2
    assert done.stderr.strip().splitlines() == [
        f"release.sh: {keys[0]}: the passphrase does not open this private key; nothing written"], done.stderr
    assert any(program(r) == "python3" for r in records(log))
    assert not (tmp_path / "out").exists()


def test_a_passphrase_in_the_environment_is_refused(tmp_path, keys):
    (tmp_path / "update.zip").write_bytes(b"an archive")
    done = sign(tmp_path / "update.zip", keys[0], environment={"RAVKIT_KEY_PASSPHRASE": PASSPHRASE})
    assert done.returncode == 2
    assert "RAVKIT_KEY_PASSPHRASE" in done.stderr and "RAVKIT_KEY_PASSPHRASE_FILE" in done.stderr, done.stderr
    assert not (tmp_path / "update.zip.sig").exists()


# ---- the key itself ------------------------------------------------------------------------------

def pbkdf2_rounds(key: Path) -> int:
    parsed = subprocess.run(["openssl", "asn1parse", "-in", str(key)], capture_output=True, text=True, check=True).stdout
    after = parsed.split(":PBKDF2", 1)[1]
    return int(re.search(r"prim: INTEGER\s+:([0-9A-F]+)", after).group(1), 16)


def test_keys_are_made_with_many_rounds_of_key_derivation(keys):
    for key in keys:
        assert pbkdf2_rounds(key) >= ROUNDS


@pytest.mark.parametrize("passphrase,made", [
    ("", False),
    ("eleven char", False),          # 11 characters
    ("短口令短口令短口令短口", False),  # 11 characters in 33 bytes
    ("twelve chars", True),          # 12 characters
])
def test_make_keys_refuses_a_passphrase_under_12_characters(tmp_path, passphrase, made):
    setting = tmp_path / "passphrase.txt"
    setting.write_text(passphrase + "\n", encoding="utf-8")
    done = subprocess.run([str(MAKE_KEYS), str(tmp_path / "k")], capture_output=True, text=True,
                          env={**without_passphrase_settings(), "RAVKIT_KEY_PASSPHRASE_FILE": str(setting)},
                          stdin=subprocess.DEVNULL, start_new_session=True)
    assert (done.returncode == 0) == made, done.stderr
    assert (tmp_path / "k" / "private.pem").exists() == made
    if not made:
        assert "at least 12 characters" in done.stderr, done.stderr


def encrypted_by_hand(tmp_path: Path, passphrase: str | None) -> Path:
    """A key made without the tool: in the clear, or under `passphrase`."""
    key = tmp_path / "hand" / "private.pem"
    key.parent.mkdir()
    clear = subprocess.run(["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"],
                           capture_output=True, check=True).stdout
    if passphrase is None:
        key.write_bytes(clear)
    else:
        (tmp_path / "short.txt").write_text(passphrase + "\n")
        subprocess.run(["openssl", "pkcs8", "-topk8", "-v2", "aes-256-cbc", "-passout",
                        f"file:{tmp_path / 'short.txt'}", "-out", str(key)], input=clear, check=True)
    return key


@pytest.mark.parametrize("passphrase,refusal", [
    (None, "not encrypted"),
    ("eleven char", "under 12 characters"),
])
def test_sign_refuses_a_key_in_the_clear_or_under_a_short_passphrase_and_says_how_to_encrypt_it(
        tmp_path, passphrase, refusal):
    key = encrypted_by_hand(tmp_path, passphrase)
    (tmp_path / "update.zip").write_bytes(b"an archive")
    environment = {"RAVKIT_KEY_PASSPHRASE_FILE": str(tmp_path / "short.txt")} if passphrase else {}
    done = sign(tmp_path / "update.zip", key, environment=environment)
    assert done.returncode == 2, done.stderr
    assert f"sign.sh: {key}: " in done.stderr and refusal in done.stderr, done.stderr
    assert f"openssl pkcs8 -topk8 -v2 aes-256-cbc -iter {ROUNDS}" in done.stderr, done.stderr
    assert not (tmp_path / "update.zip.sig").exists()


def test_release_refuses_a_key_in_the_clear_before_anything_is_made(tmp_path, keys):
    key = encrypted_by_hand(tmp_path, None)
    log = tmp_path / "log"
    done = release(tmp_path / "out", write_files(tmp_path / "files", GOOD_FILES), key, [public(k) for k in keys],
                   environment=spies(tmp_path / "spies", log))
    assert done.returncode == 2 and "not encrypted" in done.stderr, done.stderr
    assert not any(program(r) == "python3" for r in records(log))
    assert not (tmp_path / "out").exists()


# ---- the statement's hash line -------------------------------------------------------------------

@pytest.mark.parametrize("name", ["update.zip", "back\\slash.zip", "new\nline.zip"])
def test_the_statement_states_the_archives_sha256_whatever_its_name(tmp_path, keys, name):
    archive = tmp_path / name
    archive.write_bytes(os.urandom(1000))
    done = sign(archive, keys[0])
    assert done.returncode == 0, done.stderr
    lines = (tmp_path / (name + ".sig")).read_text().splitlines()
    assert lines[2] == f"sha256 {hashlib.sha256(archive.read_bytes()).hexdigest()}", lines


@pytest.mark.parametrize("printed", ["\\" + "a" * 64 + "  -", "a" * 63 + "  -", "A" * 64 + "  -", ""])
def test_a_hash_line_not_of_64_hexadecimal_digits_is_never_signed(tmp_path, keys, printed):
    (tmp_path / "update.zip").write_bytes(b"an archive")
    environment = spies(tmp_path / "spies", tmp_path / "log", replace={"sha256sum": f"printf '%s\\n' {printed!r}"})
    done = sign(tmp_path / "update.zip", keys[0], environment=environment)
    assert done.returncode != 0
    assert "sha256sum" in done.stderr and "64 hexadecimal digits" in done.stderr, done.stderr
    assert not (tmp_path / "update.zip.sig").exists()


# ---- release.sh's keys and files -----------------------------------------------------------------

@pytest.mark.parametrize("second", ["same file", "copy"])
def test_release_refuses_one_key_as_the_current_and_the_next(tmp_path, keys, second):
    other = public(keys[0])
    if second == "copy":
        other = tmp_path / "copy.pem"
        shutil.copyfile(public(keys[0]), other)
    done = release(tmp_path / "out", write_files(tmp_path / "files", GOOD_FILES), keys[0], [public(keys[0]), other])
    assert done.returncode == 2
    assert f"release.sh: {other}: the same public key as {public(keys[0])}" in done.stderr, done.stderr
    assert not (tmp_path / "out").exists()


@pytest.fixture(scope="module")
def codesign(tmp_path_factory):
    """A throwaway code-signing certificate and a small exe of a Windows compiler."""
    if not shutil.which("i686-w64-mingw32-gcc") or not shutil.which("osslsigncode"):
        pytest.skip("no mingw-w64 or osslsigncode (scripts/setup.sh installs both)")
    folder = tmp_path_factory.mktemp("codesign")
    subprocess.run([str(ROOT / "tests" / "exe" / "make-throwaway-cert.sh"), str(folder / "cert")], check=True,
                   stdout=subprocess.DEVNULL)
    (folder / "tool.c").write_text("int main(void) { return 0; }\n")
    subprocess.run(["i686-w64-mingw32-gcc", "-s", "-o", str(folder / "tool.exe"), str(folder / "tool.c")], check=True)
    return folder


def test_a_hard_link_to_a_file_outside_ships_as_a_file_of_its_own(tmp_path, keys, codesign):
    # A file and an exe that live elsewhere, hard-linked into the release folder; the exe is signed
    # for the release, the passphrase of the key and the certificate's stay with their own programs.
    outside = tmp_path / "outside.txt"
    outside.write_bytes(b"a file that lives elsewhere")
    outside_exe = tmp_path / "outside.exe"
    shutil.copyfile(codesign / "tool.exe", outside_exe)
    files = write_files(tmp_path / "files", GOOD_FILES)
    os.link(outside, files / "linked.txt")
    os.link(outside_exe, files / "Ravkit.exe")
    log = tmp_path / "log"
    done = release(tmp_path / "out", files, keys[0], [public(k) for k in keys],
                   extra=("--codesign-cert", str(codesign / "cert" / "signer.p12"),
                          "--codesign-password-file", str(codesign / "cert" / "password.txt")),
                   environment=spies(tmp_path / "spies", log))
    assert done.returncode == 0, done.stdout + done.stderr
    assert "release.sh: signed Ravkit.exe" in done.stdout, done.stdout
    assert any(program(r) == "osslsigncode" for r in records(log))
    assert_secret_reaches_openssl_alone(log, keys[0])
    for path in (tmp_path / "out").iterdir():
        assert path.stat().st_nlink == 1, f"{path.name} is a second name of another file"
    with zipfile.ZipFile(tmp_path / "out" / "update.zip") as z:
        for name, original in (("linked.txt", outside), ("Ravkit.exe", outside_exe)):
            assert stat.S_ISREG(z.getinfo(name).external_attr >> 16), f"{name} is not shipped as a file"
        assert z.read("linked.txt") == b"a file that lives elsewhere"
        shipped_exe = z.read("Ravkit.exe")
    # The exe shipped is signed; its other name outside is the exe as it was, never written through.
    assert shipped_exe != outside_exe.read_bytes()
    assert outside_exe.read_bytes() == (codesign / "tool.exe").read_bytes()
    assert outside.read_bytes() == b"a file that lives elsewhere"
    assert outside.stat().st_nlink == 2 and outside_exe.stat().st_nlink == 2

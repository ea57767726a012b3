"""Releases as a publisher makes them: a good one written by tools/publisher/release.sh, and the
mistakes made by hand afterwards, each a change to a good release's folder. The release check is
held to them natively (test_release_check.py), the real Updater end to end (tests/e2e)."""
from __future__ import annotations

import hashlib
import io
import os
import subprocess
import zipfile
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Optional

ROOT = Path(__file__).resolve().parents[2]
# The keys made here are throwaway ones, encrypted under the tests' passphrase.
os.environ.setdefault("RAVKIT_KEY_PASSPHRASE_FILE", str(ROOT / "tests" / "publisher" / "throwaway-passphrase.txt"))
PASSIN = ["-passin", "file:" + os.environ["RAVKIT_KEY_PASSPHRASE_FILE"]]
RELEASE = ROOT / "tools" / "publisher" / "release.sh"
MAKE_KEYS = ROOT / "tools" / "publisher" / "make-keys.sh"
# The check the caller built (scripts/e2e.sh, ctest), else the one tools/publisher/build-check.sh builds.
CHECK = Path(os.environ.get("RAVKIT_RELEASE_CHECK", ROOT / "build" / "release-check" / "tools" / "ravkit-release-check"))
MANIFEST = "红警2共和国之辉.xml"
GOOD_FILES = {"readme.txt": b"release notes for players", "maps/新地图.map": os.urandom(20_000), "sounds/": None}


def make_key(folder: Path) -> Path:
    """A publisher key pair in `folder`; its private key."""
    if not (folder / "private.pem").exists():
        subprocess.run([str(MAKE_KEYS), str(folder)], check=True, stdout=subprocess.DEVNULL)
    return folder / "private.pem"


def public(private: Path) -> Path:
    return private.with_name("public.pem")


def write_files(folder: Path, files: dict) -> Path:
    for name, content in files.items():
        path = folder / name
        if content is None:
            path.mkdir(parents=True, exist_ok=True)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(content)
    return folder


def release(out: Path, files: Path, key: Path, accept: list[Path], *, version: str = "3.3",
            notes: str = "修复若干问题", host: str = "http://127.0.0.1:18765/", extra: tuple = (),
            environment: Optional[dict] = None):
    """release.sh's run; its completed process (output and code)."""
    command = [str(RELEASE), "--version", version, "--notes", notes, "--files", str(files), "--host", host,
               "--out", str(out), *extra]
    for accepted in accept:
        command += ["--accept", str(accepted)]
    return subprocess.run(command, capture_output=True, text=True,
                          env={**os.environ, "RAVKIT_PUBLISHER_KEY": str(key), "RAVKIT_RELEASE_CHECK": str(CHECK),
                               **(environment or {})})


def check(folder: Path, accept: list[Path], *extra: str):
    command = [str(CHECK), str(folder), *extra]
    for accepted in accept:
        command += ["--accept", str(accepted)]
    return subprocess.run(command, capture_output=True, text=True)


def sign_statement(folder: Path, key: Path, version: str) -> None:
    """update.zip.sig for the folder's update.zip as `version`, whatever its form, signed with `key`
    by hand (as a publisher without the tool would)."""
    digest = hashlib.sha256((folder / "update.zip").read_bytes()).hexdigest()
    statement = f"ravkit-release\nversion {version}\nsha256 {digest}\n"
    signature = subprocess.run(["openssl", "dgst", "-sha256", "-sign", str(key), *PASSIN], input=statement.encode(),
                               check=True, capture_output=True).stdout
    (folder / "update.zip.sig").write_bytes((statement + f"signature {signature.hex()}\n").encode())


def set_manifest_value(folder: Path, name: str, old: str, new: str) -> None:
    text = (folder / MANIFEST).read_text(encoding="utf-8")
    assert f'{name}="{old}"' in text
    (folder / MANIFEST).write_text(text.replace(f'{name}="{old}"', f'{name}="{new}"'), encoding="utf-8")


def add_entries(folder: Path, entries: dict) -> None:
    with zipfile.ZipFile(folder / "update.zip", "a", zipfile.ZIP_DEFLATED) as z:
        for name, content in entries.items():
            z.writestr(name, content)


@dataclass
class Keys:
    current: Path   # private keys; the build under test accepts current and next
    next: Path
    stranger: Path  # a key no build lists

    @property
    def accepted(self) -> list[Path]:
        """The public keys the build under test lists."""
        return [public(self.current), public(self.next)]


def keys_beside(current: Path, stranger_folder: Path) -> Keys:
    """A test build's keys as scripts/build.sh lays them out (the next one in next/ beside the
    current private key), and a stranger made in `stranger_folder`."""
    return Keys(current, current.parent / "next" / "private.pem", make_key(stranger_folder))


# ---- the publisher's mistakes, each made to a good release's folder ------------------------------

def version_not_in_release_form(folder: Path, keys: Keys) -> None:
    set_manifest_value(folder, "版本号", "3.3", "3.10")
    sign_statement(folder, keys.current, "3.10")


def manifest_version_not_the_signed_one(folder: Path, keys: Keys) -> None:
    set_manifest_value(folder, "版本号", "3.3", "3.4")


def entry_under_the_updater_folder(folder: Path, keys: Keys) -> None:
    add_entries(folder, {"升级文件/update.exe": b"MZ not the Updater"})
    sign_statement(folder, keys.current, "3.3")


def entry_with_a_device_name(folder: Path, keys: Keys) -> None:
    add_entries(folder, {"maps/nul.txt": b"the null device"})
    sign_statement(folder, keys.current, "3.3")


def too_many_entries(folder: Path, keys: Keys) -> None:
    # Made in memory and written once: entry by entry into the file is many times slower.
    buffer = io.BytesIO((folder / "update.zip").read_bytes())
    with zipfile.ZipFile(buffer, "a", zipfile.ZIP_STORED) as z:
        for i in range(65_536):
            z.writestr(f"many/{i}.txt", b"")
    (folder / "update.zip").write_bytes(buffer.getvalue())
    sign_statement(folder, keys.current, "3.3")


def archive_larger_than_the_limit(folder: Path, keys: Keys) -> None:
    add_entries(folder, {"big.bin": os.urandom((1 << 20) + 1)})
    sign_statement(folder, keys.current, "3.3")


def manifest_not_utf8(folder: Path, keys: Keys) -> None:
    text = (folder / MANIFEST).read_text(encoding="utf-8")
    (folder / MANIFEST).write_bytes(text.replace('encoding="UTF-8"', 'encoding="GBK"').encode("gbk"))


def signed_by_a_key_no_build_lists(folder: Path, keys: Keys) -> None:
    sign_statement(folder, keys.stranger, "3.3")


def archive_changed_after_signing(folder: Path, keys: Keys) -> None:
    add_entries(folder, {"late.txt": b"added after the statement was signed"})


def quote_in_the_title(folder: Path, keys: Keys) -> None:
    set_manifest_value(folder, "文件标题", "红警2共和国之辉升级包", "红警2 &quot;共和国&quot;")


def address_not_the_archive(folder: Path, keys: Keys) -> None:
    set_manifest_value(folder, "下载地址", "http://127.0.0.1:18765/update.zip", "http://127.0.0.1:18765/old.zip")


def entry_holding_a_private_key(folder: Path, keys: Keys) -> None:
    add_entries(folder, {"notes/publisher.txt": keys.current.read_bytes()})
    sign_statement(folder, keys.current, "3.3")


def entry_holding_a_private_key_as_der(folder: Path, keys: Keys) -> None:
    der = subprocess.run(["openssl", "pkey", "-in", str(keys.current), *PASSIN, "-outform", "DER"], capture_output=True,
                         check=True).stdout
    add_entries(folder, {"maps/data.bin": b"\0" * 100 + der + b"\0" * 100})
    sign_statement(folder, keys.current, "3.3")


@dataclass
class BadRelease:
    make: Callable[[Path, Keys], None]
    refusal: str                 # what the check's refusal names (file: subject: rule)
    updater: Optional[str]       # the Updater's box for it, when the Updater itself refuses it
    max_mb: int = 512
    offered: bool = True         # False: the update check itself offers nothing


# The Updater's boxes are named by their key in tests/e2e/harness/updater.py.
BAD_RELEASES = [
    BadRelease(version_not_in_release_form, "update.zip.sig: version 3.10: not in the release form", "VERSION_UNREADABLE"),
    BadRelease(manifest_version_not_the_signed_one, "update.zip.sig: version 3.3: not the version the manifest announces (3.4)", None),
    BadRelease(entry_under_the_updater_folder, 'update.zip: entry "升级文件/update.exe": lies under the Updater\'s own folder', "NAME_REFUSED"),
    BadRelease(entry_with_a_device_name, 'update.zip: entry "maps/nul.txt": a name the Updater refuses', "UNPACK_REFUSED"),
    BadRelease(too_many_entries, "update.zip: 65539 entries: more than 65535", "UNPACK_REFUSED"),
    BadRelease(archive_larger_than_the_limit, "update.zip: its size, ", None, max_mb=1),
    BadRelease(manifest_not_utf8, f"{MANIFEST}: the encoding: not UTF-8", None, offered=False),
    BadRelease(signed_by_a_key_no_build_lists, "update.zip.sig: the signature: not made by any of the accepted publisher keys", "SIGNATURE_REFUSED"),
    BadRelease(archive_changed_after_signing, "update.zip.sig: sha256 ", "SIGNATURE_REFUSED"),
    BadRelease(quote_in_the_title, f"{MANIFEST}: 最新版本/版本信息: the update check would offer nothing", None,
               offered=False),
    BadRelease(entry_holding_a_private_key, 'update.zip: entry "notes/publisher.txt": holds private key material', None),
    BadRelease(entry_holding_a_private_key_as_der, 'update.zip: entry "maps/data.bin": holds private key material', None),
    BadRelease(address_not_the_archive, f"{MANIFEST}: 最新版本/版本信息 下载地址=\"http://127.0.0.1:18765/old.zip\": does not end in /update.zip", None),
]

"""The build's signing step (cmake/SignExe.cmake, run after each link of a shipped exe): each way
a publisher holds a code-signing certificate, the optional time-stamp, and the failures that must
fail the build and leave the exe as linked."""
from __future__ import annotations

import socket
import subprocess
from pathlib import Path

import pytest

import pe
from tsa import TimeStampServer

REPO = Path(__file__).resolve().parents[2]
SIGN_SCRIPT = REPO / "cmake" / "SignExe.cmake"
MAKE_CERT = Path(__file__).resolve().parent / "make-throwaway-cert.sh"


@pytest.fixture(scope="module")
def certs(tmp_path_factory) -> Path:
    folder = tmp_path_factory.mktemp("codesign")
    subprocess.run([str(MAKE_CERT), str(folder)], check=True, capture_output=True, timeout=300)
    (folder / "wrong-password.txt").write_text("not the password\n")
    return folder


@pytest.fixture
def unsigned_exe(first_build, tmp_path) -> Path:
    exe = tmp_path / "update.exe"
    signed = first_build.updater
    result = subprocess.run(["osslsigncode", "remove-signature", "-in", str(signed), "-out", str(exe)],
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:  # an unsigned build: nothing to remove
        exe.write_bytes(signed.read_bytes())
    assert pe.PeImage.parse(exe.read_bytes()).certificate_table() == b""
    return exe


def sign(exe: Path, cert: Path, key: Path | None = None, password_file: Path | None = None,
         timestamp_url: str = "") -> subprocess.CompletedProcess:
    return subprocess.run(
        ["cmake", "-DOSSLSIGNCODE=osslsigncode", f"-DEXE={exe}", "-DDESCRIPTION=Ravkit Updater", f"-DCERT={cert}",
         f"-DKEY={key or ''}", f"-DPASSWORD_FILE={password_file or ''}", f"-DTIMESTAMP_URL={timestamp_url}",
         "-P", str(SIGN_SCRIPT)],
        stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)


def verify(exe: Path, certs: Path) -> subprocess.CompletedProcess:
    return subprocess.run(["osslsigncode", "verify", "-CAfile", str(certs / "ca.pem"), "-TSA-CAfile",
                           str(certs / "ca.pem"), "-in", str(exe)], capture_output=True, text=True, timeout=120)


def closed_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


SIGNED_FORMS = [
    ("a PKCS#12 file with its password in a file", dict(cert="signer.p12", password_file="password.txt")),
    ("a PEM certificate and its key", dict(cert="signer.pem", key="signer.key")),
]


@pytest.mark.parametrize("label,form", SIGNED_FORMS, ids=[f[0] for f in SIGNED_FORMS])
def test_each_way_of_holding_the_certificate_signs_with_sha256(certs, unsigned_exe, label, form):
    args = {k: certs / v for k, v in form.items()}
    result = sign(unsigned_exe, **args)
    assert result.returncode == 0, result.stdout + result.stderr
    assert not unsigned_exe.with_name(unsigned_exe.name + ".signed").exists()
    checked = verify(unsigned_exe, certs)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    assert "Subject: /CN=Ravkit throwaway test publisher" in checked.stdout
    assert "Text description: Ravkit Updater" in checked.stdout
    assert "Timestamp is not available" in checked.stdout  # none asked for


def test_a_given_time_stamp_server_time_stamps_the_signature(certs, unsigned_exe):
    with TimeStampServer(certs) as tsa:
        result = sign(unsigned_exe, certs / "signer.p12", password_file=certs / "password.txt", timestamp_url=tsa.url)
        assert result.returncode == 0, result.stdout + result.stderr
        assert tsa.requests == 1
    checked = verify(unsigned_exe, certs)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    assert "Timestamp Server Signature verification: ok" in checked.stdout
    assert "Subject: /CN=Ravkit throwaway time-stamp server" in checked.stdout


FAILURES = [
    ("a wrong password", dict(cert="signer.p12", password_file="wrong-password.txt")),
    ("no password for a protected PKCS#12 file", dict(cert="signer.p12")),
    ("a key that does not belong to the certificate", dict(cert="ca.pem", key="signer.key")),
    ("an unreachable time-stamp server", dict(cert="signer.p12", password_file="password.txt",
                                              timestamp_url=f"http://127.0.0.1:{closed_port()}/")),
]


@pytest.mark.parametrize("label,form", FAILURES, ids=[f[0] for f in FAILURES])
def test_a_signing_that_fails_fails_the_build_and_leaves_the_exe_as_linked(certs, unsigned_exe, label, form):
    before = unsigned_exe.read_bytes()
    args = {k: (v if k == "timestamp_url" else certs / v) for k, v in form.items()}
    result = sign(unsigned_exe, **args)
    assert result.returncode != 0, f"{label}: signing reported success"
    assert f"signing {unsigned_exe} failed" in " ".join(result.stderr.split())  # cmake wraps its messages
    assert unsigned_exe.read_bytes() == before
    assert not unsigned_exe.with_name(unsigned_exe.name + ".signed").exists()

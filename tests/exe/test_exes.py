"""The built exes read as Windows reads them before running them: headers, imported DLLs, version
resource, manifest, and the publisher's signature. Then the same checks against copies with one
fault each, so that every check is seen to fail where Windows would."""
from __future__ import annotations

import os
import re
import struct
import subprocess
from pathlib import Path

import pytest

import checks
import pe
from conftest import EMBEDDED


def image_of(build, exe) -> pe.PeImage:
    return pe.PeImage.parse(build.exe_bytes(exe))


def test_headers_ask_for_the_gui_a_moving_image_no_executable_data_and_remote_desktop_awareness(build, exe):
    assert checks.header_faults(image_of(build, exe)) == []


def test_every_imported_dll_is_part_of_windows_7(build, exe):
    image = image_of(build, exe)
    assert image.imported_dlls(), "an exe without imports is no exe of ours"
    assert ("KERNEL32.dll", "CloseHandle") in image.imported_functions(), "the reader misses functions"
    assert checks.import_faults(image) == []


def test_no_function_takes_or_gives_text_in_the_systems_code_page(build, exe):
    # Texts and paths go to Windows as UTF-16, whatever code page the system runs with: neither
    # the import table nor the names bound at run time hold an ANSI function, except those whose
    # text is ASCII on every call (checks.IMPORTED_ASCII_ONLY, checks.BOUND_ASCII_ONLY).
    image = image_of(build, exe)
    bound = image.names_outside_the_import_table()
    assert "GetProcAddress" in bound or exe != "Ravkit.exe", "the reader misses the binding table's names"
    assert checks.ansi_text_faults(image) == []


@pytest.mark.parametrize("name,twin", [
    ("CreateFileA", "CreateFileW"), ("MessageBoxTimeoutA", "MessageBoxTimeoutW"), ("Process32First", "Process32FirstW"),
    ("lstrcpyn", "lstrcpynW"), ("InternetOpenUrlA", "InternetOpenUrlW"),
    ("GetProcAddress", None), ("MultiByteToWideChar", None), ("CreateFileW", None), ("DATA", None), ("zVA", None),
])
def test_an_ansi_function_is_told_by_the_wide_twin_the_headers_declare(name, twin):
    assert checks.wide_twin(name, checks.header_calls()) == twin


def test_the_libraries_the_system_loads_for_the_programs_are_loaded_from_the_system_folder_first(build, exe):
    data = build.exe_bytes(exe)
    assert checks.preload_faults(data) == []
    # The check sees a build without the preload list.
    stripped = data
    for name in checks.LOADED_ON_BEHALF:
        stripped = stripped.replace(name.encode("ascii") + b"\0", b"x" * len(name) + b"\0")
        stripped = stripped.replace(name.encode("utf-16-le") + b"\0\0", "x".encode("utf-16-le") * len(name) + b"\0\0")
    assert len(checks.preload_faults(stripped)) == len(checks.LOADED_ON_BEHALF)


def test_the_version_resource_carries_the_programs_version(build, exe):
    assert checks.version_faults(image_of(build, exe), build.setting("RAVKIT_PROGRAM_VERSION")) == []


# What Explorer shows of each exe: its description and product, and the icon it draws it with.
IDENTITY = {"Ravkit.exe": ("有辅助好轻松", "Ravkit"), "update.exe": ("软件升级程序", "升级插件"),
            EMBEDDED: ("软件升级程序", "升级插件")}


def test_each_exe_names_itself_and_carries_its_icon(build, exe):
    image = image_of(build, exe)
    description, product = IDENTITY[exe]
    strings = image.version().strings
    assert (strings.get("FileDescription"), strings.get("ProductName")) == (description, product)
    assert "DEFAULT_ICON" in [r.name for r in image.resources_of_type(pe.RT_GROUP_ICON)]
    assert image.resources_of_type(pe.RT_ICON), "the icon group's images"


def test_the_manifest_runs_as_invoked_names_the_supported_systems_and_common_controls_6(build, exe):
    assert checks.manifest_faults(image_of(build, exe)) == []


def private_scalars(build) -> list[bytes]:
    """The 32-byte secrets of the private keys kept beside the build's public keys (the test build's
    throwaway keys; a publisher's build keeps none there, and then there is nothing to compare)."""
    secrets = []
    for setting in ("RAVKIT_UPDATE_PUBKEY", "RAVKIT_UPDATE_NEXT_PUBKEY"):
        try:
            public = build.setting(setting)
        except KeyError:
            continue
        private = Path(public).with_name("private.pem") if public else None
        if private and private.is_file():
            passphrase = Path(__file__).resolve().parents[1] / "publisher" / "throwaway-passphrase.txt"
            der = subprocess.run(["openssl", "ec", "-in", str(private), "-passin", f"file:{passphrase}",
                                  "-outform", "DER"], capture_output=True, check=True).stdout
            at = der.index(b"\x02\x01\x01\x04\x20") + 5  # SEC1: version 1, then the 32-byte secret
            secrets.append(der[at:at + 32])
    return secrets


def test_no_private_key_is_built_into_the_exes(build, exe):
    data = build.exe_bytes(exe)
    assert b"PRIVATE KEY" not in data, "a PEM private key block"
    assert data.count(b"-----BEGIN PUBLIC KEY-----") <= 2, "more public key blocks than the two settings"
    for secret in private_scalars(build):
        assert secret not in data, "the publisher's private key"


def test_the_updater_inside_ravkit_is_the_built_update_exe_byte_for_byte(build):
    assert build.embedded_updater() == build.updater.read_bytes()


# -- signatures ----------------------------------------------------------------------------------

def trusted_root(build) -> list[str]:
    """The root the signatures must chain to: RAVKIT_SIGN_CAFILE, else a ca.pem beside the
    certificate (the test build's throwaway root), else the system's store."""
    named = os.environ.get("RAVKIT_SIGN_CAFILE")
    if named:
        return ["-CAfile", named]
    beside = Path(build.signing_certificate).parent / "ca.pem"
    return ["-CAfile", str(beside)] if beside.is_file() else []


def verify(build, path: Path) -> subprocess.CompletedProcess:
    return subprocess.run(["osslsigncode", "verify", *trusted_root(build), "-in", str(path)],
                          capture_output=True, text=True, timeout=120)


def test_both_exes_are_signed_exactly_when_a_certificate_is_configured(build, exe, tmp_path):
    data = build.exe_bytes(exe)
    table = pe.PeImage.parse(data).certificate_table()
    if not build.signing_certificate:
        assert table == b"", "a build without a certificate must stay unsigned"
        return
    assert table, f"{exe} carries no signature"
    copy = tmp_path / "signed.exe"
    copy.write_bytes(data)
    result = verify(build, copy)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "Signature verification: ok" in result.stdout
    assert "Message digest algorithm  : SHA256" in result.stdout

    # A signature that still held after a byte of code changed would prove nothing.
    image = pe.PeImage.parse(data)
    text = next(s for s in image.sections if s.name == ".text")
    tampered = bytearray(data)
    tampered[text.raw_offset + text.raw_size // 2] ^= 0xFF
    copy.write_bytes(bytes(tampered))
    assert verify(build, copy).returncode != 0, "a changed exe still verified"


# -- each check fails where Windows would ------------------------------------------------------

OLD_MANIFEST = b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <dependency><dependentAssembly>
    <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                      processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
  </dependentAssembly></dependency>
</assembly>"""


def optional_header(data: bytes) -> int:
    return struct.unpack_from("<I", data, 0x3C)[0] + 24


def set_word(data: bytes, at: int, value: int) -> bytes:
    return data[:at] + struct.pack("<H", value) + data[at + 2:]


def without_flag(flag: int):
    def change(data: bytes) -> bytes:
        at = optional_header(data) + 70
        return set_word(data, at, struct.unpack_from("<H", data, at)[0] & ~flag)
    return change


def console_subsystem(data: bytes) -> bytes:
    return set_word(data, optional_header(data) + 68, 3)


def subsystem_version_6_2(data: bytes) -> bytes:
    return set_word(set_word(data, optional_header(data) + 48, 6), optional_header(data) + 50, 2)


def importing_a_runtime_windows_7_lacks(data: bytes) -> bytes:
    assert data.count(b"msvcrt.dll\0") >= 1
    return data.replace(b"msvcrt.dll\0", b"vcrt14.dll\0", 1)


def importing_a_library_searched_beside_the_program(data: bytes) -> bytes:
    assert data.count(b"msvcrt.dll\0") >= 1
    return data.replace(b"msvcrt.dll\0", b"winmm.dll\0\0", 1)


def create_file(data: bytes) -> bytes:
    """The name of the CreateFile the exe imports, whichever form."""
    found = [name for name in (b"CreateFileW\0", b"CreateFileA\0") if data.count(name) == 1]
    assert len(found) == 1, "CreateFile is imported once"
    return found[0]


def importing_a_function_windows_7_lacks(data: bytes) -> bytes:
    return data.replace(create_file(data), b"CreateFile2\0")


def importing_an_ansi_function(data: bytes) -> bytes:
    return data.replace(create_file(data), b"CreateFileA\0")


def loading_a_library_by_an_ansi_path(data: bytes) -> bytes:
    """The program's own loads (by full path in the system folder) through LoadLibraryA, beside the
    toolchain's one call of it."""
    assert data.count(b"LoadLibraryW\0") == 1
    return data.replace(b"LoadLibraryW\0", b"LoadLibraryA\0")


def binding_an_ansi_function_at_run_time(data: bytes) -> bytes:
    """The first wide function the exe binds by name at run time, bound in its ANSI form."""
    declared = checks.header_calls()
    wide = next((name for name in pe.PeImage.parse(data).names_outside_the_import_table()
                 if name.endswith("W") and checks.wide_twin(name[:-1] + "A", declared) == name), None)
    assert wide, "the exe binds no wide function by name"
    assert data.count(wide.encode() + b"\0") == 1
    return data.replace(wide.encode() + b"\0", wide[:-1].encode() + b"A\0")


def file_version_2(data: bytes) -> bytes:
    block = pe.PeImage.parse(data).resource(pe.RT_VERSION, 1)
    at = data.index(block) + block.index(struct.pack("<I", 0xFEEF04BD))
    return data[:at + 8] + struct.pack("<I", 2 << 16) + data[at + 12:]


def with_manifest(text: bytes):
    def change(data: bytes) -> bytes:
        old = pe.PeImage.parse(data).resource(pe.RT_MANIFEST, 1)
        assert len(text) <= len(old)
        at = data.index(old)
        return data[:at] + text.ljust(len(old), b" ") + data[at + len(old):]
    return change


def manifest_edited(old: bytes, new: bytes):
    def change(data: bytes) -> bytes:
        manifest = pe.PeImage.parse(data).resource(pe.RT_MANIFEST, 1)
        assert old in manifest
        # Without its comments the manifest leaves room for a longer value in the same bytes.
        bare = re.sub(rb"<!--.*?-->", b"", manifest, flags=re.DOTALL)
        return with_manifest(bare.replace(old, new))(data)
    return change


FAULTS = [
    # (what is wrong, how the copy is changed, a fault the checks must name)
    ("console program", console_subsystem, "subsystem 3 is not the Windows GUI (2)"),
    ("no ASLR", without_flag(pe.DLL_DYNAMIC_BASE), "DYNAMICBASE missing"),
    ("no DEP", without_flag(pe.DLL_NX_COMPAT), "NXCOMPAT missing"),
    ("not Remote Desktop aware", without_flag(pe.DLL_TERMINAL_SERVER_AWARE), "TERMINAL_SERVER_AWARE missing"),
    ("built for Windows 8 only", subsystem_version_6_2, "subsystem version 6.2 is above Windows 7 (6.1)"),
    ("a runtime DLL Windows 7 lacks", importing_a_runtime_windows_7_lacks, "imports vcrt14.dll, which is not part of Windows 7"),
    ("a library searched for beside the program", importing_a_library_searched_beside_the_program,
     "imports winmm.dll statically, which Windows may load from the program's folder"),
    ("a function Windows 7 lacks", importing_a_function_windows_7_lacks,
     "imports CreateFile2 from KERNEL32.dll, which came with Windows 8"),
    ("a text function in the system's code page", importing_an_ansi_function,
     "imports CreateFileA from KERNEL32.dll, the ANSI form of CreateFileW"),
    ("the program's own LoadLibraryA beside the start code's", loading_a_library_by_an_ansi_path,
     "imports LoadLibraryA from KERNEL32.dll (called from"),
    ("a text function bound in the system's code page", binding_an_ansi_function_at_run_time, "binds "),
    ("a file version of its own", file_version_2, "file version 2.0.0.0 differs from the program's"),
    ("the manifest before (common controls only)", with_manifest(OLD_MANIFEST), "0 requestedExecutionLevel"),
    ("the manifest before, systems", with_manifest(OLD_MANIFEST), "supportedOS Windows 10 and 11 missing"),
    ("asks for elevation", manifest_edited(b'level="asInvoker"', b'level="highestAvailable"'), "execution level 'highestAvailable'"),
    ("asks for UI access", manifest_edited(b'uiAccess="false"', b'uiAccess="true"'), "uiAccess 'true'"),
    ("Windows 8.1 left out", manifest_edited(b"{1f676c76-80e1-4239-95bb-83d0f6d0da78}", b"{00000000-80e1-4239-95bb-83d0f6d0da78}"),
     "supportedOS Windows 8.1 missing"),
    ("common controls 5", manifest_edited(b'version="6.0.0.0"', b'version="5.8.0.0"'), "common controls version '5.8.0.0'"),
    ("malformed manifest", manifest_edited(b"</assembly>", b"</assembly "), "the manifest is no well-formed XML"),
]


@pytest.mark.parametrize("label,change,fault", FAULTS, ids=[f[0] for f in FAULTS])
def test_a_copy_with_one_fault_fails_the_checks_by_name(build, label, change, fault):
    # The faults the copy has and the exe has not: each check above holds the exe itself to none.
    data = build.updater.read_bytes()
    version = build.setting("RAVKIT_PROGRAM_VERSION")
    before = checks.all_faults(pe.PeImage.parse(data), version)
    added = [f for f in checks.all_faults(pe.PeImage.parse(change(data)), version) if f not in before]
    assert any(f.startswith(fault) for f in added), f"{label}: {added}"


def test_a_build_for_the_end_to_end_scenarios_is_signed_as_a_publishers_would_be(build):
    # The scenarios then run the signed exes, and the checks above verify real signatures.
    if build.setting("RAVKIT_BUILD_E2E").upper() in ("ON", "TRUE", "1", "YES"):
        assert build.signing_certificate, f"{build.root} runs the scenarios unsigned"

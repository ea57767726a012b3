"""What Windows 7 to 11 require of Ravkit's exes before running them, as checks that name each
fault they find. Each check takes a parsed image and gives a list of faults; no fault, no list."""
from __future__ import annotations

import functools
import os
import re
import xml.etree.ElementTree as ET
from pathlib import Path

import pe

# DLLs that every Windows from 7 on carries in its system folder. The Universal C runtime
# (ucrtbase.dll, api-ms-win-crt-*) and the Visual C++ runtimes are not among them: Windows 7 has
# them only with an update or a redistributable installed.
WINDOWS7_DLLS = frozenset(name.lower() for name in (
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "dbghelp.dll",
    "dnsapi.dll", "dwmapi.dll", "gdi32.dll", "gdiplus.dll", "imm32.dll", "iphlpapi.dll",
    "kernel32.dll", "kernelbase.dll", "msimg32.dll", "msvcrt.dll", "ncrypt.dll", "netapi32.dll",
    "ntdll.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "secur32.dll",
    "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "userenv.dll", "uxtheme.dll",
    "version.dll", "winhttp.dll", "wininet.dll", "winmm.dll", "winspool.drv", "wintrust.dll",
    "ws2_32.dll", "wtsapi32.dll",
))
WINDOWS7 = (6, 1)

# The DLLs an exe may import statically without a library planted beside it being loaded in their
# place: the known DLLs of Windows 7 and later (the session manager maps them from the system folder
# before any search), plus comctl32, which the common-controls 6 dependency of the manifest sends to
# the side-by-side store. Every other library, msimg32 and winmm among them, is searched for in the
# program's own folder first, so the programs load those at run time from the system folder by
# full path (src/platform/SystemLibraries.h), never through their import table.
KNOWN_DLLS = frozenset(name.lower() for name in (
    "advapi32.dll", "comdlg32.dll", "gdi32.dll", "imagehlp.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shell32.dll",
    "shlwapi.dll", "user32.dll", "ws2_32.dll",
))
SIDE_BY_SIDE_DLLS = frozenset({"comctl32.dll"})

# What the system's own libraries load on the programs' behalf, by name and so from the program's
# folder first: the theme library (common controls 6 draw the themed check boxes and buttons
# through it) and the image library the theme library asks for. Neither is a known DLL. Both
# programs load each by its full path in the system folder before their first window; a module
# already loaded is what every later load of that name gets.
LOADED_ON_BEHALF = ("uxtheme.dll", "msimg32.dll")

# Functions of those DLLs that Windows 7 lacks and that toolchains and their runtimes are known to
# pull in (the loader then refuses the whole program: "procedure entry point not found"). Not every
# later function: the ones a build of ours could plausibly come to import.
LATER_FUNCTIONS = {
    "GetSystemTimePreciseAsFileTime": "Windows 8", "CreateFile2": "Windows 8",
    "GetCurrentThreadStackLimits": "Windows 8", "InitializeSynchronizationBarrier": "Windows 8",
    "EnterSynchronizationBarrier": "Windows 8", "DeleteSynchronizationBarrier": "Windows 8",
    "WaitOnAddress": "Windows 8", "WakeByAddressSingle": "Windows 8", "WakeByAddressAll": "Windows 8",
    "SetDefaultDllDirectories": "Windows 8", "AddDllDirectory": "Windows 8", "RemoveDllDirectory": "Windows 8",
    "PrefetchVirtualMemory": "Windows 8", "SetProcessMitigationPolicy": "Windows 8",
    "GetProcessMitigationPolicy": "Windows 8", "SetThreadDescription": "Windows 10",
    "GetThreadDescription": "Windows 10", "GetDpiForWindow": "Windows 10", "GetDpiForSystem": "Windows 10",
    "SetProcessDpiAwarenessContext": "Windows 10", "SetThreadDpiAwarenessContext": "Windows 10",
    "GetSystemMetricsForDpi": "Windows 10", "AdjustWindowRectExForDpi": "Windows 10",
    "EnableNonClientDpiScaling": "Windows 10",
}

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
TRUST_NAMESPACES = ("urn:schemas-microsoft-com:asm.v2", "urn:schemas-microsoft-com:asm.v3")
COMPATIBILITY_V1 = "urn:schemas-microsoft-com:compatibility.v1"
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
COMMON_CONTROLS = {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
                   "publicKeyToken": "6595b64144ccf1df"}


def header_faults(image: pe.PeImage) -> list[str]:
    faults = []
    if image.machine != pe.MACHINE_I386:
        faults.append(f"machine 0x{image.machine:04x} is not i386")
    if image.subsystem != pe.SUBSYSTEM_WINDOWS_GUI:
        faults.append(f"subsystem {image.subsystem} is not the Windows GUI (2)")
    for flag, name in ((pe.DLL_DYNAMIC_BASE, "DYNAMICBASE"), (pe.DLL_NX_COMPAT, "NXCOMPAT"),
                       (pe.DLL_TERMINAL_SERVER_AWARE, "TERMINAL_SERVER_AWARE")):
        if not image.dll_characteristics & flag:
            faults.append(f"{name} missing")
    # Without relocations a DYNAMICBASE image still loads at its one fixed address.
    if image.characteristics & pe.FILE_RELOCS_STRIPPED or not image.has_base_relocations():
        faults.append("no base relocations: the image cannot be moved")
    for what, version in (("operating system", image.os_version), ("subsystem", image.subsystem_version)):
        if tuple(version) > WINDOWS7:
            faults.append(f"{what} version {version[0]}.{version[1]} is above Windows 7 (6.1)")
    return faults


def import_faults(image: pe.PeImage) -> list[str]:
    faults = [f"imports {name}, which is not part of Windows 7"
              for name in image.imported_dlls() if name.lower() not in WINDOWS7_DLLS]
    faults += [f"imports {function} from {dll}, which came with {LATER_FUNCTIONS[function]}"
               for dll, function in image.imported_functions() if function in LATER_FUNCTIONS]
    faults += [f"imports {name} statically, which Windows may load from the program's folder (not a known DLL)"
               for name in image.imported_dlls()
               if name.lower() in WINDOWS7_DLLS and name.lower() not in KNOWN_DLLS | SIDE_BY_SIDE_DLLS]
    return faults


def preload_faults(image_bytes: bytes) -> list[str]:
    """Each library of LOADED_ON_BEHALF must be named in the exe, where its preload list lies."""
    return [f"does not load {name} from the system folder before its first window (the name is not in the exe)"
            for name in LOADED_ON_BEHALF
            if name.encode("ascii") + b"\0" not in image_bytes
            and name.encode("utf-16-le") + b"\0\0" not in image_bytes]


# -- text in the system's code page ------------------------------------------------------------------

# The Windows headers of the toolchain (Debian's mingw-w64-i686-dev), which declare each function
# that has an ANSI and a wide form in both. RAVKIT_MINGW_INCLUDE names another folder.
MINGW_INCLUDE = Path(os.environ.get("RAVKIT_MINGW_INCLUDE") or "/usr/share/mingw-w64/include")

# Wide functions that the system's libraries export but the headers do not declare.
UNDECLARED_WIDE = frozenset({"MessageBoxTimeoutW"})

# ANSI functions imported whose text is ASCII on every call, each with the number of places in the
# code that may call it and why. The toolchain's start code (crtbegin.o, from GCC) asks whether
# libgcc_s_dw2-1.dll is loaded and, if so, loads it once more, by that ASCII name; any further
# place that calls them is the program's own and is named.
IMPORTED_ASCII_ONLY = {
    "GetModuleHandleA": (1, "the toolchain's start code asks for libgcc_s_dw2-1.dll, an ASCII name"),
    "LoadLibraryA": (1, "the toolchain's start code loads libgcc_s_dw2-1.dll, an ASCII name"),
}

# ANSI functions bound by name at run time whose text is ASCII on every call, each with why.
BOUND_ASCII_ONLY = {
    "LoadLibraryA": 'the binding table loads "shlwapi.dll" with it, a name of ASCII letters',
    "StrToIntExA": "it reads the program's own hexadecimal address constants: 0x, digits and a to f",
    "lstrcpyn": "it is called with a length of 0: it reads no character and hands its first argument back",
}


@functools.lru_cache(maxsize=None)
def header_calls(include: Path = MINGW_INCLUDE) -> frozenset[str]:
    """Every name the headers write before an opening parenthesis: each declared function."""
    if not include.is_dir():
        raise RuntimeError(f"{include} is missing: install the toolchain (scripts/setup.sh) or set RAVKIT_MINGW_INCLUDE")
    call = re.compile(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*\(")
    names: set[str] = set()
    for header in include.rglob("*.h"):
        names.update(call.findall(header.read_text(encoding="latin-1")))
    return frozenset(names) | UNDECLARED_WIDE


def wide_twin(name: str, declared: frozenset[str]) -> str | None:
    """The wide function of which `name` is the ANSI form, or None. An ANSI form is the wide one's
    name with "A" for "W" (CreateFileA), or, for a few old functions, the name with no letter at
    all where the headers declare both other forms or the bare one beside the wide one
    (Process32First, lstrcpyn). A name the headers give no wide form is no ANSI form: a random
    string of the data ending in "A" is not taken for one."""
    if name.endswith("A") and name[:-1] + "W" in declared:
        return name[:-1] + "W"
    if not name.endswith(("A", "W")) and name + "W" in declared and (name + "A" in declared or name in declared):
        return name + "W"
    return None


def ansi_text_faults(image: pe.PeImage, declared: frozenset[str] | None = None) -> list[str]:
    """Each ANSI function that the exe imports, or binds by a name it keeps, reads and writes text
    in the system's code page: GBK text reads as other characters, and a path with a character
    outside that code page cannot be named at all. Named unless listed above as ASCII-only."""
    declared = header_calls() if declared is None else declared
    faults = []
    references = image.import_slot_references()
    for dll, function in image.imported_functions():
        twin = wide_twin(function, declared)
        if twin is None:
            continue
        allowed = IMPORTED_ASCII_ONLY.get(function)
        if allowed and references.get(function, 0) <= allowed[0]:
            continue
        where = f" (called from {references.get(function, 0)} places)" if allowed else ""
        faults.append(f"imports {function} from {dll}{where}, the ANSI form of {twin}")
    for name in dict.fromkeys(image.names_outside_the_import_table()):
        twin = wide_twin(name, declared)
        if twin is not None and name not in BOUND_ASCII_ONLY:
            faults.append(f"binds {name} by name at run time, the ANSI form of {twin}")
    return faults


def version_numbers(program_version: str) -> tuple[int, int, int, int]:
    """RAVKIT_PROGRAM_VERSION as the version resource's four numbers: "3.2" is 3.2.0.0."""
    if not re.fullmatch(r"\d+(\.\d+){0,3}", program_version):
        raise ValueError(f"not a version of up to four numbers: {program_version!r}")
    parts = [int(p) for p in program_version.split(".")]
    return tuple(parts + [0] * (4 - len(parts)))  # type: ignore[return-value]


def version_faults(image: pe.PeImage, program_version: str) -> list[str]:
    info = image.version()
    if info is None:
        return ["no version resource"]
    want = version_numbers(program_version)
    dotted = ".".join(map(str, want))
    faults = []
    for what, have in (("file version", info.file_version), ("product version", info.product_version)):
        if have != want:
            faults.append(f"{what} {'.'.join(map(str, have))} differs from the program's {dotted}")
    for key in ("FileVersion", "ProductVersion"):
        if info.strings.get(key) != dotted:
            faults.append(f"{key} text {info.strings.get(key)!r} differs from the program's {dotted}")
    return faults


def _children(element: ET.Element, namespaces: tuple[str, ...], tag: str) -> list[ET.Element]:
    return [c for c in element if c.tag in {f"{{{ns}}}{tag}" for ns in namespaces}]


def manifest_faults(image: pe.PeImage) -> list[str]:
    manifests = image.resources_of_type(pe.RT_MANIFEST)
    if [m.name for m in manifests] != [1]:
        return [f"the manifest resources are {[m.name for m in manifests]}, not the program's one (1)"]
    try:
        root = ET.fromstring(manifests[0].data)
    except ET.ParseError as error:
        # Windows refuses to start a program whose manifest is not well-formed XML.
        return [f"the manifest is no well-formed XML: {error}"]
    faults = []
    if root.tag != f"{{{ASM_V1}}}assembly" or root.get("manifestVersion") != "1.0":
        faults.append(f"the manifest's root is {root.tag} version {root.get('manifestVersion')}")

    levels = [level
              for trust in _children(root, TRUST_NAMESPACES, "trustInfo")
              for security in _children(trust, TRUST_NAMESPACES, "security")
              for privileges in _children(security, TRUST_NAMESPACES, "requestedPrivileges")
              for level in _children(privileges, TRUST_NAMESPACES, "requestedExecutionLevel")]
    if len(levels) != 1:
        faults.append(f"{len(levels)} requestedExecutionLevel entries in trustInfo, not one")
    else:
        level, ui_access = levels[0].get("level"), levels[0].get("uiAccess")
        if level != "asInvoker":
            faults.append(f"execution level {level!r}, not 'asInvoker'")
        if ui_access != "false":
            faults.append(f"uiAccess {ui_access!r}, not 'false'")

    listed = {os.get("Id", "").lower()
              for compat in _children(root, (COMPATIBILITY_V1,), "compatibility")
              for app in _children(compat, (COMPATIBILITY_V1,), "application")
              for os in _children(app, (COMPATIBILITY_V1,), "supportedOS")}
    for guid, system in SUPPORTED_OS.items():
        if guid not in listed:
            faults.append(f"supportedOS {system} missing")

    identities = [identity
                  for dependency in _children(root, (ASM_V1,), "dependency")
                  for assembly in _children(dependency, (ASM_V1,), "dependentAssembly")
                  for identity in _children(assembly, (ASM_V1,), "assemblyIdentity")]
    controls = [i for i in identities if i.get("name") == COMMON_CONTROLS["name"]]
    if len(controls) != 1:
        faults.append(f"{len(controls)} common-controls dependencies, not one")
    else:
        for key, value in COMMON_CONTROLS.items():
            if controls[0].get(key) != value:
                faults.append(f"common controls {key} {controls[0].get(key)!r}, not {value!r}")
        if controls[0].get("processorArchitecture") not in ("*", "x86"):
            faults.append(f"common controls for {controls[0].get('processorArchitecture')!r}, not x86")
    return faults


def all_faults(image: pe.PeImage, program_version: str) -> list[str]:
    return (header_faults(image) + import_faults(image) + ansi_text_faults(image) + version_faults(image, program_version)
            + manifest_faults(image))

"""The system code pages a player's Windows may run with, as Wine gives them to one program.

Wine takes a program's system locale, and with it the ANSI code page that every "A" function reads
and writes text in (GetACP), from the Unix locale the program is started with (LC_ALL, else LANG).
Each program of one session may have its own: the server is shared, the code page is the process's,
and a program started by a program inherits its environment and so its code page. Every scenario
keeps zh_CN.UTF-8 (code page 936) unless it starts a program with `environment(code_page)`.

Code page 65001 (a Windows with "Use Unicode UTF-8 for worldwide language support") no locale of
ours gives: Wine does not take it from the registry's Nls\\CodePage\\ACP (a process keeps its
locale's code page, and Wine writes that value from the locale), and a Unicode-only Windows locale
(LANG hi_IN.UTF-8: GetACP 65001) gives it here only because that Unix locale is not generated, and
without it Wine opens no file whose Unix name is outside ASCII. Wine 8 does honour a program manifest's
activeCodePage "UTF-8" (the setting Windows 10 1903 and later read per program): a copy of the exe
whose manifest, and the manifest of the Updater it carries, ask for it runs with GetACP 65001 and
the Chinese system locale, as on a Chinese Windows with that option.
"""
from __future__ import annotations

import re
import shutil
import sys
from pathlib import Path

_REPO = Path(__file__).resolve().parents[3]
sys.path.insert(0, str(_REPO / "tests" / "exe"))
import pe  # noqa: E402  (the PE reader of the exe checks)

UTF8 = 65001
# The Unix locale that gives each code page (locales generated on the host and in the guest).
LOCALES = {936: "zh_CN.UTF-8", 950: "zh_TW.UTF-8", 932: "ja_JP.UTF-8", 1252: "en_US.UTF-8", UTF8: "zh_CN.UTF-8"}
CODE_PAGES = tuple(LOCALES)

_UTF8_SETTING = (b'<application xmlns="urn:schemas-microsoft-com:asm.v3"><windowsSettings>'
                 b'<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8'
                 b'</activeCodePage></windowsSettings></application>')


def environment(code_page: int) -> dict[str, str]:
    """The environment (for `wine.start(..., env=...)`) of a program on a system of that code page."""
    return {"LANG": LOCALES[code_page], "LC_ALL": LOCALES[code_page]}


def asking_for_utf8(data: bytes) -> bytes:
    """The exe with its manifest asking for code page 65001, and so the manifest of the Updater it
    carries (the same text, so every copy of it in the file). Nothing else changes: the manifest
    without its comments leaves room for the setting in the same bytes."""
    manifest = pe.PeImage.parse(data).resource(pe.RT_MANIFEST, 1)
    bare = re.sub(rb"<!--.*?-->", b"", manifest, flags=re.DOTALL)
    edited = bare.replace(b"</assembly>", _UTF8_SETTING + b"</assembly>")
    assert edited != bare and len(edited) <= len(manifest), "no room for the setting in the manifest"
    return data.replace(manifest, edited.ljust(len(manifest), b" "))


def place_exe(source: Path, folder: Path, code_page: int, name: str | None = None) -> Path:
    """A copy of `source` in `folder` for a system of that code page: as built, or, for 65001,
    asking for it."""
    folder.mkdir(parents=True, exist_ok=True)
    target = folder / (name or source.name)
    if code_page == UTF8:
        target.write_bytes(asking_for_utf8(source.read_bytes()))
    else:
        shutil.copy2(source, target)
    return target


def code_page_of(probe, window: dict) -> int:
    """The ANSI code page the process of that window runs with, read inside it."""
    return probe.one("code-page", window["hwnd"])["acp"]

"""One Wine prefix and server per test session, on an Xvfb display, with a virtual desktop.

The prefix runs with code page 936 (LANG and LC_ALL zh_CN.UTF-8), so the programs' GBK texts and
Chinese command-line arguments arrive intact. Every Windows program is started as its own Linux
process (`wine prog.exe`), which keeps its process id and returns the program's exit code.
Output of Wine programs is always read through files: Wine's background services can hold a
pipe open long after the program itself has ended.
"""
from __future__ import annotations

import atexit
import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path
from typing import Callable, Iterable, Optional, Sequence

from .workers import BOOTING, REGISTRY_SET

DESKTOP_SIZE = (1024, 768)

# Processes that belong to Wine itself, not to a scenario.
SYSTEM_PROCESSES = {
    "explorer.exe", "services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe",
    "conhost.exe", "wineboot.exe", "rundll32.exe", "tabtip.exe", "winemenubuilder.exe", "start.exe",
}

_REGISTRY = r"""REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="{w}x{h}"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\DllOverrides]
"winemenubuilder.exe"=""
"""


def _end_with_parent() -> None:
    """In a child before exec: ask Linux to end it when the harness ends, even by SIGKILL."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGTERM, 0, 0, 0)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


# How much longer than on a quiet native host a state may take to come: the emulated guest runs
# the programs several times slower, and a shared host slows both ways down further at times.
# Every deadline that waits for a state is stretched by it (RAVKIT_E2E_SLOW sets it by hand).
# Deadlines only: a state that comes early ends the wait at once, so a green run takes no longer.
SLOW = float(os.environ.get("RAVKIT_E2E_SLOW") or (4.0 if os.environ.get("RAVKIT_EMULATED") == "1" else 1.5))


def deadline(seconds: float) -> float:
    """`seconds` of a quiet native host, stretched for this machine: for waits for a state."""
    return seconds * SLOW


def poll(condition: Callable[[], object], timeout: float, interval: float = 0.1):
    """Calls `condition` until it returns something true or `timeout` seconds (stretched by SLOW)
    pass; returns the last result (falsy on time-out). For waits for a state: a check that
    something does not happen within a time has to wait that time itself."""
    deadline = time.monotonic() + timeout * SLOW
    while True:
        result = condition()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(interval)


def signed_exit_code(code: int) -> int:
    """Wine hands the low 8 bits of the Windows exit code to Linux: 255 is ExitProcess(-1)."""
    return code - 256 if code >= 128 else code


class Display:
    """An Xvfb server of our own, or the DISPLAY the caller already has."""

    def __init__(self) -> None:
        self.process: Optional[subprocess.Popen] = None
        self.name = ""

    def start(self) -> str:
        existing = os.environ.get("RAVKIT_E2E_DISPLAY")
        if existing:
            self.name = existing
            return self.name
        w, h = DESKTOP_SIZE
        read_fd, write_fd = os.pipe()
        # -displayfd lets Xvfb pick a free display number itself and tell us which.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{w}x{h}x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            stdin=subprocess.DEVNULL, start_new_session=True, preexec_fn=_end_with_parent)
        os.close(write_fd)
        with os.fdopen(read_fd) as reader:
            number = reader.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        return self.name

    def stop(self) -> None:
        if self.process is not None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process = None


class WineProcess:
    """A Windows program started by the harness: its Linux process is the Windows process."""

    def __init__(self, session: "WineSession", exe: Path, args: Sequence[str], popen: subprocess.Popen,
                 stdout_path: Path, stderr_path: Path) -> None:
        self.session = session
        self.exe = exe
        self.args = list(args)
        self.popen = popen
        self.stdout_path = stdout_path
        self.stderr_path = stderr_path
        self._winpid: Optional[int] = None

    def __repr__(self) -> str:
        return f"<WineProcess {self.exe.name} pid={self.pid} winpid={self._winpid}>"

    @property
    def pid(self) -> int:
        """The Linux process id."""
        return self.popen.pid

    @property
    def name(self) -> str:
        return self.exe.name

    def alive(self) -> bool:
        return self.popen.poll() is None

    def wait(self, timeout: float = 10) -> int:
        """Waits for the end; returns the exit code, signed (-1 for 255). Raises
        subprocess.TimeoutExpired when the program is still running after `timeout` seconds."""
        code = self.popen.wait(timeout)
        return signed_exit_code(code) if code >= 0 else code

    @property
    def exit_code(self) -> Optional[int]:
        code = self.popen.poll()
        if code is None:
            return None
        return signed_exit_code(code) if code >= 0 else code

    def kill(self) -> None:
        """Ends the program at once (SIGKILL to its own process); Wine's server tidies up."""
        if self.alive():
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            self.popen.wait(10)
        except subprocess.TimeoutExpired:
            pass

    def stdout(self) -> str:
        return self.stdout_path.read_text(encoding="utf-8", errors="replace") if self.stdout_path.exists() else ""

    def stderr(self) -> str:
        return self.stderr_path.read_text(encoding="utf-8", errors="replace") if self.stderr_path.exists() else ""

    def winpid(self, timeout: float = 10) -> int:
        """The Windows process id: the running process of this executable's name that no other
        started process has claimed, preferring one started from Linux (Windows parent 0) over one
        that a program started. Resolved once, while the program runs."""
        if self._winpid is not None:
            return self._winpid
        claimed = {p._winpid for p in self.session.started if p is not self and p._winpid is not None}

        def find() -> Optional[int]:
            if not self.alive():
                raise RuntimeError(f"{self.name} ended (exit code {self.exit_code}) before its Windows id was read")
            candidates = [p for p in self.session.processes()
                          if p["name"].lower() == self.name.lower() and p["pid"] not in claimed]
            ours = [p for p in candidates if p["parent"] == 0] or candidates
            return ours[-1]["pid"] if ours else None

        found = poll(find, timeout, 0.1)
        if not found:
            raise RuntimeError(f"no Windows process named {self.name} appeared")
        self._winpid = found
        return found


class WineSession:
    """The prefix, its server and the display of one test session."""

    def __init__(self, prefix: Path, probe_exe: Path, artifacts: Path) -> None:
        self.prefix = prefix
        self.probe_exe = probe_exe
        self.artifacts = artifacts
        self.display = Display()
        self.started: list[WineProcess] = []
        self.env: dict[str, str] = {}
        self._scratch = Path(tempfile.mkdtemp(prefix="ravkit-e2e-"))
        self._counter = 0
        self._pointer = None
        self.probe_server = None

    # -- set-up and tear-down

    def boot(self) -> "WineSession":
        # Whatever happens to the caller, the server and the display of this session end with it.
        atexit.register(self.stop)
        display = self.display.start()
        env = dict(os.environ)
        env.update({
            "WINEPREFIX": str(self.prefix),
            "WINEARCH": "win32",
            "WINEDEBUG": "-all",
            "LANG": "zh_CN.UTF-8",
            "LC_ALL": "zh_CN.UTF-8",
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
            "DISPLAY": display,
        })
        env.pop("WAYLAND_DISPLAY", None)
        self.env = env
        self.prefix.mkdir(parents=True, exist_ok=True)
        self._stop_server()  # a server left over from an interrupted run of this prefix
        booting = self.prefix / BOOTING
        if booting.exists():
            # A first boot that was interrupted: what it left is not a whole prefix.
            shutil.rmtree(self.prefix)
            self.prefix.mkdir(parents=True)
        if not (self.prefix / "system.reg").exists():
            # Marked while it runs, so that a second runner copies the prefix only when it is whole.
            booting.touch()
            self._run_quiet(["wineboot", "-i"], timeout=300)
            self._run_quiet(["wineserver", "-w"], timeout=120)
            booting.unlink()
        # One server for the whole session: programs start fast and the prefix's services are not
        # torn down and rebooted between scenarios. It stays 60 s after the last program, so a
        # session that was killed leaves no server behind for long. It returns once it listens.
        self._run_quiet(["wineserver", "-p60"], timeout=60)
        self._configure_registry()
        self._run_quiet(["wine", "wineboot"], timeout=120)
        if os.environ.get("RAVKIT_E2E_PROBE_SERVER", "1") != "0":
            from .probe import ProbeServer
            self.probe_server = ProbeServer(self)
        return self

    def _configure_registry(self) -> None:
        w, h = DESKTOP_SIZE
        content = _REGISTRY.replace("{w}", str(w)).replace("{h}", str(h))
        marker = self.prefix / REGISTRY_SET
        if marker.exists() and marker.read_text() == content:
            return
        reg = self._scratch / "settings.reg"
        reg.write_text(content.replace("\n", "\r\n"), encoding="ascii")
        self._run_quiet(["wine", "regedit", "/S", self.winpath(reg)], timeout=120)
        marker.write_text(content)

    def _run_quiet(self, argv: list[str], timeout: float) -> None:
        subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=timeout, check=False)

    def _stop_server(self) -> None:
        env = self.env
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=30, check=False)
        subprocess.run(["wineserver", "-w"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60, check=False)

    def pointer(self):
        """The X pointer of the session's display (harness.xpointer.XPointer)."""
        if self._pointer is None:
            from .xpointer import XPointer
            self._pointer = XPointer(self.env["DISPLAY"])
        return self._pointer

    def stop(self) -> None:
        if not self.env:
            return
        atexit.unregister(self.stop)
        if self._pointer is not None:
            self._pointer.close()
            self._pointer = None
        for p in self.started:
            p.kill()
        if self.probe_server is not None:
            self.probe_server.stop()
            self.probe_server = None
        self._stop_server()
        self.display.stop()
        shutil.rmtree(self._scratch, ignore_errors=True)
        self.env = {}

    # -- programs

    @staticmethod
    def winpath(path: os.PathLike | str) -> str:
        """The Windows path of a Linux path (through drive Z:, which maps /)."""
        return "Z:" + str(Path(path).resolve()).replace("/", "\\")

    def _scratch_file(self, stem: str, suffix: str) -> Path:
        self._counter += 1
        return self._scratch / f"{self._counter:05d}-{stem}{suffix}"

    def start(self, exe: os.PathLike | str, args: Iterable[object] = (), cwd: os.PathLike | str | None = None,
              track: bool = True, env: Optional[dict] = None) -> WineProcess:
        exe = Path(exe)
        if not exe.is_file():
            raise FileNotFoundError(exe)
        argv = [str(a) for a in args]
        out = self._scratch_file(exe.stem, ".out")
        err = self._scratch_file(exe.stem, ".err")
        with open(out, "wb") as so, open(err, "wb") as se:
            popen = subprocess.Popen(["wine", str(exe), *argv], cwd=str(cwd or exe.parent), env={**self.env, **(env or {})},
                                     stdin=subprocess.DEVNULL, stdout=so, stderr=se)
        process = WineProcess(self, exe, argv, popen, out, err)
        if track:
            self.started.append(process)
        return process

    def start_in_desktop(self, exe: os.PathLike | str, desktop: str, size: tuple[int, int],
                         args: Iterable[object] = (), cwd: os.PathLike | str | None = None) -> WineProcess:
        """Starts a program on a virtual desktop of its own (`wine explorer /desktop=NAME,WxH`), a
        screen of another size. Probe commands reach it with "--desktop", NAME. The Linux process is
        the desktop's short-lived starter: it tells nothing of the program, whose Windows id is the
        `pid` of its windows (find-window)."""
        exe = Path(exe)
        if not exe.is_file():
            raise FileNotFoundError(exe)
        out = self._scratch_file(exe.stem, ".out")
        err = self._scratch_file(exe.stem, ".err")
        argv = [str(a) for a in args]
        with open(out, "wb") as so, open(err, "wb") as se:
            popen = subprocess.Popen(["wine", "explorer", f"/desktop={desktop},{size[0]}x{size[1]}", str(exe), *argv],
                                     cwd=str(cwd or exe.parent), env=self.env, stdin=subprocess.DEVNULL, stdout=so,
                                     stderr=se)
        process = WineProcess(self, exe, argv, popen, out, err)
        self.started.append(process)
        return process

    # -- what runs

    def processes(self) -> list[dict]:
        """Every Windows process of the prefix: [{pid, parent, name}] (the probe itself left out)."""
        from .probe import run_probe  # the probe is a Wine program like any other
        return run_probe(self, "processes")

    def leftovers(self) -> list[dict]:
        return [p for p in self.processes() if p["name"].lower() not in SYSTEM_PROCESSES]

    def screenshot(self, name: str) -> Path:
        """A PNG of the whole virtual desktop, saved as an artifact; returns its path."""
        safe = "".join(c if c.isalnum() or c in "-_." else "_" for c in name)
        path = self.artifacts / (safe if safe.endswith(".png") else safe + ".png")
        subprocess.run(["import", "-display", self.env["DISPLAY"], "-window", "root", str(path)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30, check=True)
        return path


# Windows looks for a library that is not one of its known DLLs in the program's folder first;
# Wine takes its own builtin library first, wherever another file of that name lies. Started with
# this, a program under Wine searches as on Windows for these libraries, so that a scenario can
# show whether the program ever loads one from its folder. Not MSIMG32: Wine's own common controls
# load it by name from inside Wine's loader, which does not keep to the program's search folders
# as Windows' loader does.
NATIVE_LIBRARIES_FIRST = {"WINEDLLOVERRIDES": "winmm,wininet,bcrypt,crypt32,msimg32,uxtheme=n,b"}

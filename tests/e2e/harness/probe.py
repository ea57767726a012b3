"""Runs probe.exe (tests/e2e/probe/probe.cpp) under Wine and parses its JSON lines."""
from __future__ import annotations

import json
import queue
import subprocess
import threading
import time
from typing import TYPE_CHECKING, Callable, Optional

from . import retries
from .wine import SLOW, poll


def stretched_ms(timeout_ms: int) -> int:
    """A probe's own wait for a state, in milliseconds, stretched for this machine."""
    return int(timeout_ms * SLOW)


def probe_wait(timeout_ms: int) -> float:
    """How long the harness waits for a probe command that itself waits `timeout_ms` (stretched)."""
    return max(30.0, stretched_ms(timeout_ms) / 1000 + 15)

if TYPE_CHECKING:
    from .wine import WineSession


class ProbeError(AssertionError):
    """The probe ended with a non-zero code: nothing found in time, or bad usage."""

    def __init__(self, argv: list[str], code: int, lines: list[dict], stderr: str) -> None:
        self.argv = argv
        self.code = code
        self.lines = lines
        super().__init__(f"probe {' '.join(argv)} -> exit {code}: {lines} {stderr.strip()[:500]}")


class ProbeServer:
    """One `probe serve` for the whole session: commands go to it over a pipe, one line each, and
    its lines come back up to {"probe_exit": CODE}. Starting a Wine program costs about 0.1 s
    natively and about 1 s in the emulated guest, far more than most commands take, so the
    session runs the probe once. A command that does not finish in time ends the served probe; the
    next command starts another."""

    def __init__(self, session: "WineSession") -> None:
        self.session = session
        self.popen: Optional[subprocess.Popen] = None
        self.lines: "queue.Queue[Optional[bytes]]" = queue.Queue()
        self.stderr_path = None

    def _start(self) -> None:
        self.lines = queue.Queue()
        self.stderr_path = self.session._scratch_file("probe-serve", ".err")
        with open(self.stderr_path, "wb") as err:
            self.popen = subprocess.Popen(["wine", str(self.session.probe_exe), "serve"],
                                          cwd=str(self.session.probe_exe.parent), env=self.session.env,
                                          stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=err)
        threading.Thread(target=self._read, args=(self.popen.stdout, self.lines), daemon=True).start()

    @staticmethod
    def _read(stream, lines: "queue.Queue[Optional[bytes]]") -> None:
        for raw in iter(stream.readline, b""):
            lines.put(raw)
        lines.put(None)

    def stop(self) -> None:
        if self.popen is None:
            return
        try:
            self.popen.stdin.close()
        except OSError:
            pass
        try:
            self.popen.wait(5)
        except subprocess.TimeoutExpired:
            self.popen.kill()
            self.popen.wait()
        self.popen = None

    def run(self, argv: list[str], timeout: float) -> tuple[int, list[dict], str]:
        """(exit code, JSON lines, error text) of one command; code -9 when it did not end in time."""
        if self.popen is None or self.popen.poll() is not None:
            self._start()
        line = " ".join("x" + a.encode("utf-8").hex() for a in argv) + "\n"
        try:
            self.popen.stdin.write(line.encode("ascii"))
            self.popen.stdin.flush()
        except OSError:
            self.stop()
            return -9, [], "the served probe ended"
        deadline = time.monotonic() + timeout
        lines: list[dict] = []
        while True:
            try:
                raw = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                self.popen.kill()
                self.stop()
                return -9, lines, f"probe still running after {timeout} s"
            if raw is None:
                self.stop()
                return -9, lines, "the served probe ended"
            text = raw.decode("utf-8", errors="replace").strip()
            if not text.startswith("{"):
                continue
            item = json.loads(text)
            if "probe_exit" in item:
                return int(item["probe_exit"]), lines, ""
            lines.append(item)


def run_probe(session: "WineSession", cmd: str, *args: object, timeout: float = 30, check: bool = True) -> list[dict]:
    argv = [cmd, *[str(a) for a in args]]
    # A command on another desktop changes the thread's desktop for good: it gets a probe of its own.
    if session.probe_server is not None and "--desktop" not in argv:
        code, lines, stderr = session.probe_server.run(argv, timeout)
        if check and code != 0:
            raise ProbeError(argv, code, lines, stderr)
        return lines
    process = session.start(session.probe_exe, argv, track=False)
    try:
        code = process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        raise ProbeError(argv, -9, [], f"probe still running after {timeout} s") from None
    lines = []
    for raw in process.stdout().splitlines():
        raw = raw.strip()
        if raw.startswith("{"):
            lines.append(json.loads(raw))
    stderr = process.stderr()
    process.stdout_path.unlink(missing_ok=True)
    process.stderr_path.unlink(missing_ok=True)
    if check and code != 0:
        raise ProbeError(argv, code, lines, stderr)
    return lines


class Probe:
    """`probe(cmd, *args, timeout=..., check=True) -> list[dict]`; `probe.one(...)` -> the first dict.

    With check=False a failed command returns its lines (an {"error": ...} line) instead of raising.
    `timeout` is the time, in seconds, that the harness waits for the probe itself; commands that
    poll take their own `--timeout` in milliseconds.
    """

    def __init__(self, session: "WineSession") -> None:
        self.session = session

    def __call__(self, cmd: str, *args: object, timeout: float = 30, check: bool = True,
                 stretch: bool = True) -> list[dict]:
        # A probe's own `--timeout` is a wait for a state (a window that comes, a box that goes):
        # stretched for this machine, and the harness waits for the probe a little longer still.
        # stretch=False keeps it as it is, for a check that nothing comes within that time.
        args = tuple(args)
        if stretch and "--timeout" in args[:-1]:
            at = args.index("--timeout") + 1
            wait_ms = int(args[at])
            args = args[:at] + (stretched_ms(wait_ms),) + args[at + 1:]
            timeout = max(timeout, probe_wait(wait_ms))
        # The pointer is moved on the X side, as a real mouse moves it, before the probe presses a
        # button there (see xpointer.py for why a SetCursorPos from the probe is not enough).
        if cmd in ("mouse", "move") and len(args) >= 2:
            self.pointer_to(int(args[0]), int(args[1]))
            if cmd == "move":
                return [{"x": int(args[0]), "y": int(args[1])}]
        elif cmd == "click" and args:
            x, y, w, h = run_probe(self.session, "window", args[0], timeout=timeout)[0]["client"]
            self.pointer_to(x + w // 2, y + h // 2)
        lines = run_probe(self.session, cmd, *args, timeout=timeout, check=check)
        if cmd == "key" and lines and lines[0].get("attempts", 1) > 1:
            retries.note(f"the key {args[0]} was pressed {lines[0]['attempts']} times (its modifiers were let go)")
        return lines

    def pointer_to(self, x: int, y: int, timeout: float = 5) -> None:
        """Moves the X pointer and waits until Wine has taken the new position."""
        self.session.pointer().move(x, y)

        def arrived() -> bool:
            screen = run_probe(self.session, "screen")[0]
            return (screen["cursor_x"], screen["cursor_y"]) == (x, y)

        if not poll(arrived, timeout, 0.02):
            raise ProbeError(["move", str(x), str(y)], 1, [], "Wine did not take the pointer position")

    def one(self, cmd: str, *args: object, **kwargs) -> dict:
        lines = self(cmd, *args, **kwargs)
        if not lines:
            raise ProbeError([cmd, *map(str, args)], 0, [], "no output")
        return lines[0]

    def maybe(self, cmd: str, *args: object, **kwargs) -> Optional[dict]:
        """The first line, or None when the command found nothing (exit code 1)."""
        lines = self(cmd, *args, check=False, **kwargs)
        if not lines or "error" in lines[0]:
            return None
        return lines[0]

    # -- conveniences over the raw commands

    def window(self, title: str, *, cls: Optional[str] = None, pid: Optional[int] = None,
               timeout_ms: int = 5000, not_hwnds: tuple[int, ...] = ()) -> dict:
        args: list[object] = ["--title", title, "--timeout", timeout_ms]
        if cls:
            args += ["--class", cls]
        if pid is not None:
            args += ["--pid", pid]
        for h in not_hwnds:
            args += ["--not", h]
        return self.one("find-window", *args)

    def dialog(self, title: str, *, pid: Optional[int] = None, timeout_ms: int = 5000) -> dict:
        args: list[object] = ["--title", title, "--timeout", timeout_ms]
        if pid is not None:
            args += ["--pid", pid]
        return self.one("dialog", *args)

    def answer(self, title: str, button: str, *, pid: Optional[int] = None, timeout_ms: int = 5000,
               mouse: bool = False) -> dict:
        args: list[object] = ["--title", title, "--button", button, "--timeout", timeout_ms]
        if pid is not None:
            args += ["--pid", pid]
        if mouse:
            args.append("--mouse")
        return self.one("answer", *args)

    def click_at(self, x: int, y: int, *, right: bool = False, double: bool = False,
                 hwnd: Optional[int] = None) -> dict:
        """A real click at screen coordinates (`mouse`)."""
        args: list[object] = [x, y]
        if right:
            args.append("--right")
        if double:
            args.append("--double")
        if hwnd is not None:
            args += ["--hwnd", hwnd]
        return self.one("mouse", *args)

    def open_popup(self, x: int, y: int, hwnd: int) -> dict:
        """Right-clicks at screen coordinates on window `hwnd` and returns the pop-up menu that
        opens (a `popup-menu` line). A click that opens nothing within 3 s is made once more, as a
        user clicks again: in the emulated guest a press that comes just after a long handler of
        the window (the update check) can be lost by Wine, and the scenario is about what follows."""
        self.click_at(x, y, right=True, hwnd=hwnd)
        menu = self.maybe("popup-menu", "--timeout", 3000)
        if menu is None:
            retries.note("a right click opened no menu in 3 s and was made again")
            self.click_at(x, y, right=True, hwnd=hwnd)
            menu = self.one("popup-menu")
        return menu

    def click(self, control: int | dict, *, right: bool = False, double: bool = False) -> dict:
        """A real click at the centre of a window or control (a handle, or a `controls` line)."""
        hwnd = control["hwnd"] if isinstance(control, dict) else control
        args: list[object] = [hwnd]
        if right:
            args.append("--right")
        if double:
            args.append("--double")
        return self.one("click", *args)

    def drag(self, start: tuple[int, int], end: tuple[int, int], *, steps: int = 10, button: int = 1,
             follow: Optional[Callable[[tuple[int, int]], object]] = None, timeout: float = 10) -> None:
        """Presses a mouse button at `start`, moves to `end` in steps and lets go, all on the X side
        as a real mouse does (button 1 left, 3 right).

        With `follow`, each step waits until follow(point) is true before the next one. Wine turns
        an X motion into a screen point by the window's place when it reads the motion, not when
        the pointer moved: on a busy machine a window being dragged has already moved by the
        earlier steps when the later ones are read, and goes further than the pointer. A drag that
        checks where a window ends up therefore lets the window follow each step."""
        pointer = self.session.pointer()
        self.pointer_to(*start)
        pointer.button(button, True)
        try:
            for k in range(1, steps + 1):
                point = (start[0] + (end[0] - start[0]) * k // steps, start[1] + (end[1] - start[1]) * k // steps)
                pointer.move(*point)
                if follow is None:
                    time.sleep(0.02)
                elif not poll(lambda: follow(point), timeout):
                    raise ProbeError(["drag", str(point[0]), str(point[1])], 1, [], "the step was not followed")
        finally:
            pointer.button(button, False)

    def x_click(self, x: int, y: int, *, button: int = 1, times: int = 1) -> None:
        """Clicks on the X side (a double click with times=2), as a real mouse does."""
        import time
        pointer = self.session.pointer()
        self.pointer_to(x, y)
        for _ in range(times):
            pointer.button(button, True)
            pointer.button(button, False)
            time.sleep(0.05)

    def choose_menu(self, *path: str) -> None:
        """Chooses items of the open pop-up menu level by level: choose_menu("升级", "检测升级")."""
        for item in path:
            self("menu-choose", item)

    def controls(self, hwnd: int) -> list[dict]:
        return self("controls", hwnd)

    def read_mem(self, process: int | str, address: int, length: int) -> bytes:
        line = self.one("read-mem", process, f"{address:X}", length)
        return bytes.fromhex(line["hex"])

    def write_mem(self, process: int | str, address: int, data: bytes) -> int:
        return self.one("write-mem", process, f"{address:X}", data.hex())["written"]

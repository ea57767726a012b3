"""Fixtures of the end-to-end scenarios: the real programs under Wine. See README.md here."""
from __future__ import annotations

import os
import shutil
from pathlib import Path
from typing import Callable, Iterator

import pytest

from harness import (BuildLayout, Probe, WineProcess, WineSession, build_from_environment, poll)
from harness import retries
from harness import runners
from harness.messages import MessageRecorder
from harness.workers import isolate_network, worker_prefix
from harness.updates import update_port as update_port_of
from http_server import HttpServer

MAIN_WINDOW_CLASS = "RavkitMainWindow"


def pytest_configure(config):
    runners.register(config)  # with a second runner beside this one, the claims (harness/runners.py)
    config.addinivalue_line(
        "markers", "timing(*timers): the scenario checks how soon or how evenly something comes, on a "
        "timer of the programs (the names given: about, lock, ...). Such a check may meet a host busy "
        "beyond its margins: it alone is run once more when it fails, and the rerun is listed.")


def pytest_collection_modifyitems(config, items):
    """Timing scenarios get one rerun (pytest-rerunfailures, listed under "rerun test summary
    info"); no other scenario does. RAVKIT_E2E_TIMERS=about,lock keeps only the timing scenarios of
    those timers, with no rerun: the way a test build with wrong periods is run against them."""
    wanted = {t for t in os.environ.get("RAVKIT_E2E_TIMERS", "").split(",") if t}
    if wanted:
        kept = [item for item in items
                if (mark := item.get_closest_marker("timing")) and wanted & set(mark.args)]
        config.hook.pytest_deselected(items=[item for item in items if item not in kept])
        items[:] = kept
        return
    if config.pluginmanager.hasplugin("rerunfailures"):
        for item in items:
            if item.get_closest_marker("timing"):
                item.add_marker(pytest.mark.flaky(reruns=1))


def pytest_terminal_summary(terminalreporter):
    """The harness's second tries (harness/retries.py), listed as the reruns are."""
    if retries.TAKEN:
        terminalreporter.section("second tries of the harness")
        for line in retries.TAKEN:
            terminalreporter.line(line)
        terminalreporter.line(f"{len(retries.TAKEN)} second tries")


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    # Remember each phase's outcome, so the clean-up knows to keep a picture of a failure.
    outcome = yield
    report = outcome.get_result()
    setattr(item, f"report_{report.when}", report)


@pytest.fixture(scope="session")
def build() -> BuildLayout:
    return build_from_environment()


@pytest.fixture(scope="session")
def wine(build: BuildLayout) -> Iterator[WineSession]:
    prefix = Path(os.environ.get("RAVKIT_E2E_PREFIX") or build.default_prefix)
    worker = os.environ.get("PYTEST_XDIST_WORKER") or os.environ.get("RAVKIT_E2E_RUNNER")
    if worker:
        # Run beside other workers (pytest-xdist, or the second runner): a network, a prefix and a
        # display of its own.
        isolate_network()
        prefix = worker_prefix(prefix, worker)
        os.environ.pop("RAVKIT_E2E_DISPLAY", None)
    session = WineSession(prefix, build.probe_exe, build.artifacts).boot()
    try:
        yield session
    finally:
        session.stop()


@pytest.fixture(scope="session")
def probe(wine: WineSession) -> Probe:
    return Probe(wine)


@pytest.fixture(autouse=True)
def _no_process_left_behind(request, wine: WineSession, probe: Probe) -> Iterator[None]:
    """After every scenario: a picture if it failed, every program it started ended by its own id,
    then a check that no program of the scenario's (also ones started by them) is still running."""
    first = len(wine.started)
    yield
    report = getattr(request.node, "report_call", None)
    if report is not None and report.failed:
        try:
            wine.screenshot(f"failed-{request.node.name}")
            # What failed, beside the picture: a failure that a rerun then passed shows no more
            # than its name in the summary, and this is where the next look starts.
            with open(wine.artifacts / f"failed-{request.node.name}.txt", "a", encoding="utf-8") as text:
                text.write(f"{report.longrepr}\n\n")
        except Exception:  # a picture is a help, never a reason for a second failure
            pass
    for process in wine.started[first:]:
        process.kill()
    del wine.started[first:]
    left = poll(lambda: not wine.leftovers(), timeout=5, interval=0.2)
    if not left:
        stray = wine.leftovers()
        for p in stray:
            probe("kill", p["pid"], check=False)
        pytest.fail(f"processes left behind and ended by the harness: {stray}")


@pytest.fixture
def screenshot(wine: WineSession, request) -> Callable[[str], Path]:
    """screenshot(name) -> path of a PNG of the whole virtual desktop under <build>/e2e-artifacts."""
    def take(name: str) -> Path:
        return wine.screenshot(name)
    return take


def _fresh_copy(build: BuildLayout, folder: Path, exe_name: str = "Ravkit.exe") -> Path:
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy2(build.ravkit_exe, folder / exe_name)
    return folder


@pytest.fixture
def ravkit_dir(build: BuildLayout, tmp_path: Path) -> Path:
    """A fresh folder holding a copy of Ravkit.exe."""
    return _fresh_copy(build, tmp_path / "ravkit")


@pytest.fixture
def ravkit_dir_with_space(build: BuildLayout, tmp_path: Path) -> Path:
    """The same under a path with a space."""
    return _fresh_copy(build, tmp_path / "Ravkit Folder" / "ravkit")


@pytest.fixture
def copy_ravkit(build: BuildLayout) -> Callable[..., Path]:
    """copy_ravkit(folder, exe_name="Ravkit.exe") -> folder, with Ravkit.exe copied in under that name."""
    return lambda folder, exe_name="Ravkit.exe": _fresh_copy(build, Path(folder), exe_name)


@pytest.fixture
def start_ravkit(wine: WineSession, build: BuildLayout) -> Callable[..., WineProcess]:
    """start_ravkit(folder=None, exe_name="Ravkit.exe") -> WineProcess; folder None runs the build's own."""
    def start(folder: Path | None = None, exe_name: str = "Ravkit.exe") -> WineProcess:
        exe = (Path(folder) / exe_name) if folder is not None else build.ravkit_exe
        return wine.start(exe, cwd=exe.parent)
    return start


@pytest.fixture
def start_game(wine: WineSession, build: BuildLayout, tmp_path: Path) -> Callable[..., WineProcess]:
    """start_game(name="Game.exe", args=()) -> WineProcess: the stand-in game, copied under `name`."""
    def start(name: str = "Game.exe", args=()) -> WineProcess:
        if not build.game_exe.is_file():
            raise FileNotFoundError(f"{build.game_exe} is missing from the build")
        folder = tmp_path / "game"
        folder.mkdir(exist_ok=True)
        exe = folder / name
        if not exe.exists():
            shutil.copy2(build.game_exe, exe)
        return wine.start(exe, args, cwd=folder)
    return start


@pytest.fixture
def main_window(probe: Probe) -> Callable[..., dict]:
    """main_window(process, timeout_ms=10000) -> find-window line of that Ravkit's main window."""
    def find(process: WineProcess, timeout_ms: int = 10000) -> dict:
        # By class and process, not by title: the update check changes the title for a while.
        return probe.one("find-window", "--class", MAIN_WINDOW_CLASS, "--pid", process.winpid(),
                         "--timeout", timeout_ms)
    return find


@pytest.fixture
def messages(wine: WineSession, build: BuildLayout) -> Callable[[dict], MessageRecorder]:
    """messages(window) -> MessageRecorder of the timer and hot-key messages that window's thread
    takes from now on (harness/messages.py)."""
    return lambda window: MessageRecorder(wine, build, window["hwnd"])


@pytest.fixture(scope="session")
def update_port(build: BuildLayout) -> int:
    """The port on 127.0.0.1 that the test build asks for its updates."""
    return update_port_of(build)


@pytest.fixture
def server(update_port: int) -> Iterator[HttpServer]:
    """The local update server (http_server.py) on that port, for one scenario."""
    with HttpServer(port=update_port) as s:
        yield s

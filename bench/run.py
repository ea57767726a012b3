#!/usr/bin/env python3
"""Prints Ravkit's figures as medians and ratios measured in one run, as a markdown table; asserts
nothing. Run through scripts/bench.sh, or:

    RAVKIT_BUILD=build/windows-test python3 bench/run.py [--starts 7] [--idle 60] [--jitter 60]
                                                          [--updater-size-mb 200] [--updater-runs 3]
                                                          [--release build/windows]

  sizes     Ravkit.exe (the Updater inside it), update.exe, bench/bare_window.exe
  start-up  process start -> main window visible: a probe already polling (find-window, every
            20 ms) before the program starts, its line caught as it is written; the median of
            --starts runs of each program, in turns: Ravkit, the bare window, and the styled bare
            window (bench/bare_window_styled.exe: the same window with what every Ravkit window has
            before it shows, the version 6 common controls and four check boxes)
  --release a release build's folder: its Ravkit.exe and update.exe are the ones sized and run
            (start-up, idle, jitter); the stand-in, the probe, the yardsticks and the Updater
            benchmark stay the test build's
  idle CPU  utime+stime (/proc/<pid>/stat of the Wine process) over --idle seconds of Ravkit
            watching the game, and with no game (then its compare timer runs too), each time
            beside a bare window measured over the same seconds; the wineserver's CPU over the
            same seconds is printed as well (process snapshots are served by it), against a
            first phase with the bare window alone
  jitter    both locks holding against the stand-in with --write-log for --jitter seconds: the
            intervals between the writes of each lock, their deviation from 2000 ms
  Updater   bench/updater_bench.py with --updater-size-mb and --updater-runs (0 runs: skipped)
Under Wine on a shared machine, CPU and timing figures are noisy: compare them within one run.
"""
from __future__ import annotations

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from contextlib import contextmanager
from pathlib import Path
from typing import Iterator

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import Probe, WineSession, build_from_environment, poll  # noqa: E402

CLOCK_TICK = os.sysconf("SC_CLK_TCK")
PERIOD_MS = 2000
MONEY_BOX = ("金钱", 104, "金钱")
POWER_BOX = ("电量", 105, "电力")
OK = "确认输入(&O)"


def cpu_seconds(pid: int) -> float:
    """utime + stime of a Linux process, in seconds."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICK  # fields 14 and 15 of stat


def wineserver_pid(session: WineSession) -> int | None:
    """The wineserver of this session's prefix (the one whose WINEPREFIX is ours)."""
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if not (entry / "comm").read_text().startswith("wineserver"):
                continue
            env = (entry / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if f"WINEPREFIX={session.prefix}".encode() in env:
            return int(entry.name)
    return None


@contextmanager
def bench_session(build, prefix: str) -> Iterator[Bench]:
    """A Wine session on the build's prefix with a probe and a scratch folder, as a Bench; the
    session is stopped and the folder removed at the end."""
    work = Path(tempfile.mkdtemp(prefix=prefix))
    session = WineSession(Path(os.environ.get("RAVKIT_E2E_PREFIX") or build.default_prefix), build.probe_exe,
                          build.artifacts).boot()
    try:
        yield Bench(session, Probe(session), build, work)
    finally:
        session.stop()
        shutil.rmtree(work, ignore_errors=True)


def write_times(log: Path) -> dict[str, list[float]]:
    """The times (ms) of the writes the stand-in's --write-log saw, per value (money, power)."""
    writes: dict[str, list[float]] = {"money": [], "power": []}
    for line in log.read_text(encoding="ascii", errors="replace").splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in writes:
            writes[parts[1]].append(float(parts[0]))
    return writes


def deviations_of(times: list[float]) -> list[float]:
    """How far (ms) each interval between consecutive times lies from the locks' period."""
    return [abs(b - a - PERIOD_MS) for a, b in zip(times, times[1:])]


def median(values: list[float]) -> float:
    return statistics.median(values) if values else float("nan")


def percentile(values: list[float], q: float) -> float:
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    k = (len(ordered) - 1) * q
    lo, hi = int(k), min(int(k) + 1, len(ordered) - 1)
    return ordered[lo] + (ordered[hi] - ordered[lo]) * (k - lo)


class Bench:
    def __init__(self, session: WineSession, probe: Probe, build, work: Path) -> None:
        self.session = session
        self.probe = probe
        self.build = build
        self.work = work

    def stop(self, process) -> None:
        winpid = None
        try:
            winpid = process.winpid(timeout=2)
        except Exception:
            pass
        process.kill()
        if winpid is not None:
            poll(lambda: all(p["pid"] != winpid for p in self.session.processes()), 10, 0.1)

    def copy(self, exe: Path, folder: str) -> Path:
        target = self.work / folder
        target.mkdir(parents=True, exist_ok=True)
        shutil.copy2(exe, target / exe.name)
        return target / exe.name

    def start_game(self, *args: str):
        exe = self.copy(self.build.game_exe, "game")
        return self.session.start(exe, list(args), cwd=exe.parent)

    def window_of(self, cls: str, timeout_ms: int = 15000, pid: int | None = None) -> dict:
        args: list[object] = ["--class", cls, "--timeout", timeout_ms]
        if pid is not None:
            args += ["--pid", pid]
        return self.probe.one("find-window", *args, timeout=timeout_ms / 1000 + 20)

    def start_up(self, exe: Path, cls: str, env: dict | None = None) -> float:
        """Seconds from starting the program to its window being visible. The probe is already
        polling (every 20 ms) when the program starts, and its line is caught as it is written."""
        watcher = self.session.start(self.probe.session.probe_exe,
                                     ["find-window", "--class", cls, "--timeout", "30000"], track=False)
        time.sleep(1.5)  # the probe is up and polling
        started = time.monotonic()
        process = self.session.start(exe, cwd=exe.parent, env=env)
        seen = poll(lambda: "{" in watcher.stdout() or not watcher.alive(), 30, 0.005)
        shown = time.monotonic() - started
        watcher.wait(10)
        if not seen or "hwnd" not in watcher.stdout():
            raise RuntimeError(f"{exe.name}: no window of class {cls} seen: {watcher.stdout()} {watcher.stderr()}")
        self.stop(process)
        return shown

    def idle_cpu(self, ravkit_exe: Path | None, bare_exe: Path, seconds: float, with_game: bool) -> dict:
        """CPU seconds over `seconds` of Ravkit (None: left out), a bare window beside it, and the
        wineserver, with or without the game running."""
        game = self.start_game() if with_game else None
        if game is not None:
            game.winpid()
        programs = {"bare": self.session.start(bare_exe, cwd=bare_exe.parent)}
        if ravkit_exe is not None:
            programs["ravkit"] = self.session.start(ravkit_exe, cwd=ravkit_exe.parent)
            self.window_of("RavkitMainWindow", pid=programs["ravkit"].winpid())
        self.window_of("BareWindow", pid=programs["bare"].winpid())
        time.sleep(3)  # past the start-up and the first watch tick
        server = wineserver_pid(self.session)

        def now() -> dict:
            figures = {name: cpu_seconds(process.pid) for name, process in programs.items()}
            figures["wineserver"] = cpu_seconds(server) if server else float("nan")
            return figures
        before = now()
        time.sleep(seconds)
        after = now()
        for process in list(programs.values()) + ([game] if game else []):
            self.stop(process)
        return {k: after[k] - before[k] for k in before}

    def click_box(self, window: dict, caption: str, box_id: int) -> None:
        def state() -> int:
            return next(c for c in self.probe.controls(window["hwnd"]) if c["id"] == box_id)["checked"]
        before = state()
        self.probe("answer", "--title", "Ravkit", "--class", "RavkitMainWindow", "--pid", window["pid"],
                   "--button", caption, "--timeout", 300)
        poll(lambda: state() != before, 5, 0.1)

    def jitter(self, ravkit_exe: Path, seconds: float) -> dict:
        log = self.work / "jitter.log"
        log.unlink(missing_ok=True)
        game = self.start_game("--write-log", self.session.winpath(log))
        game.winpid()
        ravkit = self.session.start(ravkit_exe, cwd=ravkit_exe.parent)
        window = self.window_of("RavkitMainWindow", pid=ravkit.winpid())
        for box in (MONEY_BOX, POWER_BOX):
            self.click_box(window, box[0], box[1])
            self.probe.dialog(box[2], pid=window["pid"], timeout_ms=5000)
            self.probe.answer(box[2], OK, pid=window["pid"])
        cpu_before = cpu_seconds(ravkit.pid)
        time.sleep(seconds + PERIOD_MS / 1000)
        cpu = cpu_seconds(ravkit.pid) - cpu_before
        self.stop(ravkit)
        self.stop(game)
        writes = write_times(log)
        intervals = [b - a for times in writes.values() for a, b in zip(times, times[1:])]
        deviations = [d for times in writes.values() for d in deviations_of(times)]
        return {"intervals": len(intervals), "median_interval": median(intervals),
                "median_dev": median(deviations), "p95_dev": percentile(deviations, 0.95),
                "max_dev": max(deviations) if deviations else float("nan"), "cpu": cpu, "deviations": deviations}


def updater_figures(build_root: Path, size_mb: int, runs: int) -> tuple[list[str], str]:
    """Runs bench/updater_bench.py; returns its table rows (per link speed) and its whole output."""
    env = dict(os.environ, RAVKIT_BUILD=str(build_root))
    done = subprocess.run([sys.executable, str(ROOT / "bench" / "updater_bench.py"), "--size-mb", str(size_mb),
                           "--runs", str(runs)], env=env, capture_output=True, text=True)
    output = done.stdout + done.stderr
    if done.returncode != 0:
        return [f"| Updater | failed (exit {done.returncode}) | | |"], output
    rows = []
    header = re.search(r"archive ([\d.]+) MB \(([\d.]+) MB unpacked\)", output)
    if header:
        rows.append(f"| Updater archive | {header.group(1)} MB ({header.group(2)} MB unpacked), {runs} runs | | |")
    for block in re.split(r"^(?=link )", output, flags=re.M)[1:]:
        link = block.splitlines()[0].removeprefix("link ").rstrip(":")
        figures = {m.group(1).strip(): (float(m.group(2)), m.group(3))
                   for m in re.finditer(r"^\s+(updater download|curl download|updater install|unzip -o \+ cp)\s+"
                                        r"([\d.]+) s\s+([\d.]+) MB/s", block, re.M)}
        ratios = {m.group(1): m.group(2)
                  for m in re.finditer(r"^\s+(download|install):\s+updater takes ([\d.]+)x", block, re.M)}
        for name, yardstick, step in (("updater download", "curl download", "download"),
                                      ("updater install", "unzip -o + cp", "install")):
            if name in figures and yardstick in figures:
                (mine, rate), (theirs, their_rate) = figures[name], figures[yardstick]
                ratio = ratios.get(step) or f"{mine / theirs:.2f}"
                rows.append(f"| {name}, {link} | {mine:.2f} s ({rate} MB/s) | {yardstick}: {theirs:.2f} s "
                            f"({their_rate} MB/s) | {ratio}x |")
        cpu = re.search(r"updater processor time ([\d.]+) s per 100 MB", block)
        if cpu:
            rows.append(f"| updater processor time, {link} | {cpu.group(1)} s per 100 MB | | |")
        parts = {m.group(1): float(m.group(2)) for m in re.finditer(r"^ {4}(\S.*?)\s+([\d.]+) s$", block, re.M)}
        if parts:
            rows.append(f"| install parts, {link}: {' / '.join(parts)} | "
                        f"{' / '.join(f'{v:.2f}' for v in parts.values())} s | | |")
        if "unpack" in parts and "place" in parts and "unzip -o + cp" in figures:
            both, theirs = parts["unpack"] + parts["place"], figures["unzip -o + cp"][0]
            rows.append(f"| updater unpack + place, {link} | {both:.2f} s | unzip -o + cp: {theirs:.2f} s | "
                        f"{both / theirs:.2f}x |")
    return rows, output


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--starts", type=int, default=7)
    parser.add_argument("--idle", type=float, default=60)
    parser.add_argument("--jitter", type=float, default=60)
    parser.add_argument("--updater-size-mb", type=int, default=200)
    parser.add_argument("--updater-runs", type=int, default=3)
    parser.add_argument("--release", type=Path, help="a release build's folder (build/windows): its exes are measured")
    args = parser.parse_args()

    build = build_from_environment()
    bare_exe = build.root / "bench" / "bare_window.exe"
    styled_exe = build.root / "bench" / "bare_window_styled.exe"
    ravkit_source, updater_source = build.ravkit_exe, build.updater_exe
    if args.release is not None:
        ravkit_source, updater_source = args.release / "bin" / "Ravkit.exe", args.release / "updater" / "update.exe"
    for needed in (ravkit_source, updater_source, build.game_exe, bare_exe, styled_exe):
        if not needed.is_file():
            release = args.release is not None and needed in (ravkit_source, updater_source)
            what = f"{args.release} (scripts/build.sh windows)" if release else f"{build.root} (Windows, -DRAVKIT_BUILD_E2E=ON)"
            print(f"{needed} is missing: build {what} first", file=sys.stderr)
            return 2

    which = f" (release: {args.release})" if args.release is not None else ""
    rows = ["| figure | Ravkit | yardstick | ratio |", "|---|---|---|---|"]
    size = {p: p.stat().st_size for p in (ravkit_source, updater_source, bare_exe)}
    rows.append(f"| size of Ravkit.exe (Updater inside){which} | {size[ravkit_source] / 1024:.0f} KiB | "
                f"bare_window.exe: {size[bare_exe] / 1024:.0f} KiB | {size[ravkit_source] / size[bare_exe]:.1f}x |")
    rows.append(f"| size of update.exe{which} | {size[updater_source] / 1024:.0f} KiB | "
                f"bare_window.exe: {size[bare_exe] / 1024:.0f} KiB | {size[updater_source] / size[bare_exe]:.1f}x |")

    # The session ends before the Updater benchmark, which boots the same prefix itself.
    with bench_session(build, "ravkit-bench-") as bench:
        ravkit_exe = bench.copy(ravkit_source, "ravkit")
        bare = bench.copy(bare_exe, "bare")
        styled = bench.copy(styled_exe, "styled")
        starts: dict[str, list[float]] = {"ravkit": [], "bare": [], "styled": []}
        turns = (("ravkit", ravkit_exe, "RavkitMainWindow"), ("bare", bare, "BareWindow"),
                 ("styled", styled, "BareWindow"))
        for _, exe, cls in turns:
            bench.start_up(exe, cls)  # the first start of each fills the caches: not counted
        for _ in range(args.starts):
            for name, exe, cls in turns:
                starts[name].append(bench.start_up(exe, cls))
        r, b, st = (median(starts[name]) for name in ("ravkit", "bare", "styled"))
        rows.append(f"| start to main window visible{which}, median of {args.starts} | {r * 1000:.0f} ms | "
                    f"styled bare window: {st * 1000:.0f} ms | {r / st:.2f}x |")
        rows.append(f"| the same against the bare window | {r * 1000:.0f} ms | "
                    f"bare window: {b * 1000:.0f} ms | {r / b:.2f}x |")

        tick = 1000 / CLOCK_TICK
        baseline = bench.idle_cpu(None, bare, args.idle, False)
        for with_game, label in ((True, "game running"), (False, "game absent")):
            cpu = bench.idle_cpu(ravkit_exe, bare, args.idle, with_game)
            ratio = (f"{cpu['ravkit'] / cpu['bare']:.1f}x" if cpu["bare"] > 0
                     else f"bare < {tick:.0f} ms (one clock tick)")
            rows.append(f"| CPU over {args.idle:.0f} s idle, {label} | {cpu['ravkit'] * 1000:.0f} ms "
                        f"({cpu['ravkit'] / args.idle * 100:.2f} %) | bare window: {cpu['bare'] * 1000:.0f} ms | "
                        f"{ratio} |")
            rows.append(f"| wineserver CPU over the same {args.idle:.0f} s, {label} | {cpu['wineserver'] * 1000:.0f} ms "
                        f"| bare window alone, no game: {baseline['wineserver'] * 1000:.0f} ms | "
                        f"+{(cpu['wineserver'] - baseline['wineserver']) * 1000:.0f} ms |")

        j = bench.jitter(ravkit_exe, args.jitter)
        rows.append(f"| lock write interval over {args.jitter:.0f} s, both locks ({j['intervals']} intervals) | "
                    f"median {j['median_interval']:.1f} ms | 2000 ms | {j['median_interval'] / PERIOD_MS:.4f} |")
        rows.append(f"| deviation from 2000 ms: median / p95 / max | {j['median_dev']:.1f} / {j['p95_dev']:.1f} / "
                    f"{j['max_dev']:.1f} ms | | |")
        rows.append(f"| CPU over the same {args.jitter:.0f} s, both locks holding | {j['cpu'] * 1000:.0f} ms | | |")

    updater_output = ""
    if args.updater_runs > 0:
        updater_rows, updater_output = updater_figures(build.root, args.updater_size_mb, args.updater_runs)
        rows.extend(updater_rows)

    print()
    print(f"Ravkit benchmark, {time.strftime('%Y-%m-%d %H:%M %Z')}, {os.uname().machine}, {os.cpu_count()} cores "
          f"({platform_cpu()}); Wine, Xvfb; shared machine: CPU and timing figures are noisy")
    if emulated():
        print()
        print(EMULATED_NOTE)
    print()
    print("\n".join(rows))
    if updater_output:
        print()
        print("bench/updater_bench.py said:")
        print(updater_output.rstrip())
    return 0


EMULATED_NOTE = ("Ran emulated: inside the qemu guest (software emulation) on a host that cannot run 32-bit code. "
                 "Times and CPU figures are not comparable with a native run; only ratios within this run compare.")


def emulated() -> bool:
    return os.environ.get("RAVKIT_EMULATED") == "1"


def platform_cpu() -> str:
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


if __name__ == "__main__":
    sys.exit(main())

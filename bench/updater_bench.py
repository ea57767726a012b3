#!/usr/bin/env python3
"""Prints the Updater's download and install throughput; asserts nothing.

    RAVKIT_BUILD=build/windows-test python3 bench/updater_bench.py [--size-mb 200] [--runs 3]
                                                               [--links loopback,1000,100]

One run: a signed archive of about SIZE MB (mostly stored random data) is served from the local test server on 127.0.0.1;
update.exe (under Wine) downloads it, checks the signature, unpacks and copies it over a program
folder and restarts the program. The server's request log splits the run in two:
  download  first request of the archive -> request of its signature
  install   request of the signature -> the Updater's exit (hash, unpack, copy, restart)
The same file is fetched with `curl -o` from the same server, and unpacked with `unzip -o -q`
followed by `cp -r` into a fresh folder, as yardsticks. Medians of the runs and their ratios.
Each link speed (Mbit/s; loopback: unpaced) serves the archive paced to that speed, to the
Updater and to curl alike: the ratio a user meets on such a link. The Updater's processor time
(its own process, user and system, sampled from /proc) is given per 100 MB of archive.
"""
from __future__ import annotations

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from harness import Probe, WineSession, build_from_environment, poll  # noqa: E402
from http_server import HttpServer  # noqa: E402


def cache_value(build_root: Path, name: str) -> str:
    for line in (build_root / "CMakeCache.txt").read_text(errors="replace").splitlines():
        if line.startswith(name + ":"):
            return line.split("=", 1)[1]
    return ""


def make_archive(path: Path, size_mb: int) -> None:
    """An archive of about SIZE MB: files of 8 MB of random bytes (stored), and one file of
    repetitive text (deflated) so that inflating is measured too."""
    piece = 8 * 1024 * 1024
    text = b"".join(b"line %08d of a data file that compresses reasonably well\n" % i for i in range(150_000))
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("data/text.txt", text[:piece], compress_type=zipfile.ZIP_DEFLATED, compresslevel=6)
        for i in range(max(1, size_mb * 1024 * 1024 // piece)):
            z.writestr(f"data/random{i:03d}.bin", os.urandom(piece), compress_type=zipfile.ZIP_STORED)
        z.writestr("readme.txt", b"bench\n")


def processor_seconds(pid: int) -> float | None:
    """User and system time of a Linux process so far, or None once it is gone."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Milestones:
    """Watches the program folder from outside while the Updater installs, every 10 ms: when the
    first folder appears in its unpack folder (the archive was checked), when the first file is
    placed in the program folder (all unpacked; root files are placed first), and when every file
    of the archive is in the program folder (all placed). After that the Updater starts the program,
    waits for it to say it is up and only then makes the copy final and ends."""

    def __init__(self, program: Path, files: list[str], pid: int) -> None:
        self.pid = pid
        self.cpu = 0.0  # the Updater's processor time at the last look before it ended
        self.unpack = program / "升级文件" / "e_update" / "data"
        self.first_placed = program / "readme.txt"
        self.files = [program / name for name in files]
        self.seen: dict[str, float] = {}
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self) -> None:
        while not self._stop.is_set():
            now = time.time()
            cpu = processor_seconds(self.pid)
            if cpu is not None:
                self.cpu = cpu
            if "checked" not in self.seen and self.unpack.exists():
                self.seen["checked"] = now
            if "unpacked" not in self.seen and self.first_placed.exists():
                self.seen["unpacked"] = now
            if "unpacked" in self.seen and "placed" not in self.seen and all(f.exists() for f in self.files):
                self.seen["placed"] = now
            time.sleep(0.01)

    def stop(self) -> dict[str, float]:
        self._stop.set()
        self._thread.join()
        return self.seen


def mb_per_s(size: int, seconds: float) -> float:
    return size / 1e6 / seconds if seconds > 0 else float("inf")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--size-mb", type=int, default=200)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--links", default="loopback,1000,100",
                        help="link speeds in Mbit/s, comma-separated; loopback: unpaced")
    args = parser.parse_args()
    links = [None if link == "loopback" else float(link) for link in args.links.split(",")]

    build = build_from_environment()
    public = cache_value(build.root, "RAVKIT_UPDATE_PUBKEY")
    private = Path(public).parent / "private.pem" if public else None
    if not private or not private.is_file():
        print(f"{build.root} has no publisher key pair beside RAVKIT_UPDATE_PUBKEY", file=sys.stderr)
        return 2

    work = Path(tempfile.mkdtemp(prefix="updater-bench-"))
    session = WineSession(build.default_prefix, build.probe_exe, build.artifacts).boot()
    probe = Probe(session)
    try:
        archive = work / "update.zip"
        make_archive(archive, args.size_mb)
        subprocess.run([str(ROOT / "tools/publisher/sign.sh"), "3.3", str(archive)], check=True,
                       stdout=subprocess.DEVNULL, env={**os.environ, "RAVKIT_PUBLISHER_KEY": str(private)})
        size = archive.stat().st_size
        entries = zipfile.ZipFile(archive).infolist()
        unpacked = sum(i.file_size for i in entries)
        files = [i.filename for i in entries if not i.is_dir()]
        with HttpServer() as server:
            server.serve("/update.zip.sig", archive.with_name("update.zip.sig").read_bytes())
            print(f"archive {size / 1e6:.1f} MB ({unpacked / 1e6:.1f} MB unpacked), {args.runs} runs per link, medians:")
            for link in links:
                rate = link * 1e6 / 8 if link else None
                server.serve("/update.zip", archive.read_bytes(), chunk=64 * 1024 if rate else 256 * 1024, rate=rate)
                result = measure(session, probe, build, server, work, files, args.runs, link)
                if result is None:
                    return 1
                report(result, link, size, unpacked)
        return 0
    finally:
        session.stop()
        shutil.rmtree(work, ignore_errors=True)


def measure(session, probe, build, server, work: Path, files: list[str], runs: int, link) -> dict | None:
    """`runs` installs and as many curl downloads and unzip + cp over the served archive; the
    figures of each, by name. None when an install did not finish."""
    archive = work / "update.zip"
    figures: dict[str, list[float]] = {"updater download": [], "curl download": [], "updater install": [],
                                       "unzip -o + cp": [], "updater cpu": []}
    # The install's parts, from the signature's request: the check (statement and hash), the
    # unpacking, placing the files, and the restart: the program started and up, the copy made
    # final, the Updater's exit.
    parts: dict[str, list[float]] = {"check": [], "unpack": [], "place": [], "restart, program up, exit": []}
    for run in range(runs):
        program = work / f"program{run}"
        (program / "升级文件").mkdir(parents=True)
        shutil.copy2(build.ravkit_exe, program / "Ravkit.exe")
        shutil.copy2(build.updater_exe, program / "升级文件" / "update.exe")
        server.requests.clear()
        process = session.start(program / "升级文件" / "update.exe",
                                ["调用凭证", server.url("/update.zip"), "bench", "运行", "Ravkit.exe", "u.zip"],
                                cwd=program)
        milestones = Milestones(program, files, process.popen.pid)
        code = process.wait(1800)
        ended = time.time()
        seen = milestones.stop()
        restarted = poll(lambda: [p for p in session.processes() if p["name"].lower() == "ravkit.exe"], 15, 0.3)
        for p in restarted or []:
            probe("kill", p["pid"], check=False)
        times = {r.path: r.time for r in server.requests}
        if code != 0 or "/update.zip.sig" not in times:
            print(f"link {link or 'loopback'}, run {run}: the Updater did not finish an install (exit {code})",
                  file=sys.stderr)
            return None
        figures["updater download"].append(times["/update.zip.sig"] - times["/update.zip"])
        figures["updater install"].append(ended - times["/update.zip.sig"])
        figures["updater cpu"].append(milestones.cpu)
        if len(seen) == 3:
            marks = [times["/update.zip.sig"], seen["checked"], seen["unpacked"], seen["placed"], ended]
            for name, start, end in zip(parts, marks, marks[1:]):
                parts[name].append(end - start)

        target = work / f"curl{run}.zip"
        start = time.monotonic()
        subprocess.run(["curl", "-s", "-o", str(target), server.url("/update.zip")], check=True)
        figures["curl download"].append(time.monotonic() - start)
        target.unlink()

        unpack, copy = work / f"unzip{run}", work / f"copy{run}"
        start = time.monotonic()
        subprocess.run(["unzip", "-o", "-q", str(archive), "-d", str(unpack)], check=True)
        subprocess.run(["cp", "-r", f"{unpack}/.", str(copy)], check=True)
        figures["unzip -o + cp"].append(time.monotonic() - start)
        shutil.rmtree(unpack)
        shutil.rmtree(copy)
        shutil.rmtree(program)
    return {"figures": figures, "parts": parts}


def report(result: dict, link, size: int, unpacked: int) -> None:
    medians = {name: statistics.median(values) for name, values in result["figures"].items()}
    print(f"link {'loopback (unpaced)' if link is None else f'{link:g} Mbit/s'}:")
    for name in ("updater download", "curl download"):
        print(f"  {name:18s} {medians[name]:7.2f} s  {mb_per_s(size, medians[name]):8.1f} MB/s")
    print(f"  {'updater install':18s} {medians['updater install']:7.2f} s  "
          f"{mb_per_s(unpacked, medians['updater install']):8.1f} MB/s  (signature hash, unpack, copy, restart)")
    for name, values in result["parts"].items():
        if values:
            print(f"    {name:16s} {statistics.median(values):7.2f} s")
    print(f"  {'unzip -o + cp':18s} {medians['unzip -o + cp']:7.2f} s  {mb_per_s(unpacked, medians['unzip -o + cp']):8.1f} MB/s")
    print(f"  updater processor time {medians['updater cpu'] / (size / 1e8):.2f} s per 100 MB of archive "
          "(download, check, unpack, place)")
    print(f"  download: updater takes {medians['updater download'] / medians['curl download']:.2f}x the time of curl")
    print(f"  install:  updater takes {medians['updater install'] / medians['unzip -o + cp']:.2f}x the time of unzip -o + cp")


if __name__ == "__main__":
    sys.exit(main())

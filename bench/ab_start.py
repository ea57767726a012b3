#!/usr/bin/env python3
"""Two builds of Ravkit side by side: the time from start to main window visible, alternating
A and B in one Wine session so that the machine's load falls on both alike; asserts nothing.

    RAVKIT_BUILD=build/windows-test python3 bench/ab_start.py OLD/Ravkit.exe NEW/Ravkit.exe [--starts 9]
                                                               [--window-class RavkitMainWindow]
                                                               [--window-class-b CLASS]

Each start is measured as bench/run.py measures it (a probe already polling for the window).
"""
from __future__ import annotations

import argparse
import os
import shutil
import statistics
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from run import Bench  # noqa: E402
from harness import Probe, WineSession, build_from_environment  # noqa: E402


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("a", type=Path)
    parser.add_argument("b", type=Path)
    parser.add_argument("--starts", type=int, default=9)
    parser.add_argument("--window-class", default="RavkitMainWindow", help="the class of the window waited for")
    parser.add_argument("--window-class-b", help="B's window class, when it is not A's")
    args = parser.parse_args()

    build = build_from_environment()
    work = Path(tempfile.mkdtemp(prefix="ravkit-ab-start-"))
    session = WineSession(Path(os.environ.get("RAVKIT_E2E_PREFIX") or build.default_prefix), build.probe_exe,
                          build.artifacts).boot()
    probe = Probe(session)
    times: dict[str, list[float]] = {"a": [], "b": []}
    classes = {"a": args.window_class, "b": args.window_class_b or args.window_class}
    try:
        bench = Bench(session, probe, build, work)
        exes = {}
        for name, source in (("a", args.a), ("b", args.b)):
            target = work / name / source.name
            target.parent.mkdir(parents=True)
            shutil.copy2(source, target)
            exes[name] = target
        for name in ("a", "b"):
            bench.start_up(exes[name], classes[name])  # the first start of each fills the caches
        for i in range(args.starts):
            for name in ("a", "b") if i % 2 == 0 else ("b", "a"):
                times[name].append(bench.start_up(exes[name], classes[name]))
    finally:
        session.stop()
        shutil.rmtree(work, ignore_errors=True)
    a, b = statistics.median(times["a"]), statistics.median(times["b"])
    print(f"A: {args.a}\nB: {args.b}\n")
    print("| start to main window visible | A | B | B / A |\n|---|---|---|---|")
    print(f"| median of {args.starts} | {a * 1000:.0f} ms | {b * 1000:.0f} ms | {b / a:.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())

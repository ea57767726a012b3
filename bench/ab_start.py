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
import shutil
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from run import bench_session  # noqa: E402
from harness import build_from_environment  # noqa: E402


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("a", type=Path)
    parser.add_argument("b", type=Path)
    parser.add_argument("--starts", type=int, default=9)
    parser.add_argument("--window-class", default="RavkitMainWindow", help="the class of the window waited for")
    parser.add_argument("--window-class-b", help="B's window class, when it is not A's")
    args = parser.parse_args()

    times: dict[str, list[float]] = {"a": [], "b": []}
    classes = {"a": args.window_class, "b": args.window_class_b or args.window_class}
    with bench_session(build_from_environment(), "ravkit-ab-start-") as bench:
        exes = {}
        for name, source in (("a", args.a), ("b", args.b)):
            target = bench.work / name / source.name
            target.parent.mkdir(parents=True)
            shutil.copy2(source, target)
            exes[name] = target
        for name in ("a", "b"):
            bench.start_up(exes[name], classes[name])  # the first start of each fills the caches
        for i in range(args.starts):
            for name in ("a", "b") if i % 2 == 0 else ("b", "a"):
                times[name].append(bench.start_up(exes[name], classes[name]))
    a, b = statistics.median(times["a"]), statistics.median(times["b"])
    print(f"A: {args.a}\nB: {args.b}\n")
    print("| start to main window visible | A | B | B / A |\n|---|---|---|---|")
    print(f"| median of {args.starts} | {a * 1000:.0f} ms | {b * 1000:.0f} ms | {b / a:.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())

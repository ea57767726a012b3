#!/usr/bin/env python3
"""Two builds of Ravkit side by side: the time from start to main window visible, alternating
A and B in one Wine session so that the machine's load falls on both alike; asserts nothing.

    RAVKIT_BUILD=build/windows-test python3 bench/ab_start.py OLD/Ravkit.exe NEW/Ravkit.exe [--starts 9]
                                                               [--window-class RavkitMainWindow]
                                                               [--window-class-b CLASS]
                                                               [--trace build/windows/bench/start-trace/Ravkit.exe]

Each start is measured as bench/run.py measures it (a probe already polling for the window).
With --trace, the start-up trace build (bench/start_trace.cpp) is started as often, in turns with
A and B, and its steps' medians are printed: where the time to the window goes.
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
    parser.add_argument("--trace", type=Path, help="the start-up trace build of Ravkit, started in turns")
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
        names = ["a", "b"]
        env: dict[str, dict] = {"a": {}, "b": {}}
        if args.trace:
            target = bench.work / "trace" / "Ravkit.exe"
            target.parent.mkdir(parents=True)
            shutil.copy2(args.trace, target)
            exes["trace"], classes["trace"], times["trace"] = target, "RavkitMainWindow", []
            trace_file = bench.work / "trace.txt"
            env["trace"] = {"RAVKIT_START_TRACE": bench.session.winpath(trace_file)}
            names.append("trace")
        for name in names:
            bench.start_up(exes[name], classes[name], env[name])  # the first start of each fills the caches
        if args.trace:
            trace_file.unlink(missing_ok=True)
        for i in range(args.starts):
            for name in names if i % 2 == 0 else reversed(names):
                times[name].append(bench.start_up(exes[name], classes[name], env[name]))
        traces = trace_file.read_text().splitlines() if args.trace else []
    a, b = statistics.median(times["a"]), statistics.median(times["b"])
    print(f"A: {args.a}\nB: {args.b}\n")
    print("| start to main window visible | A | B | B / A |\n|---|---|---|---|")
    print(f"| median of {args.starts} | {a * 1000:.0f} ms | {b * 1000:.0f} ms | {b / a:.2f} |")
    if args.trace:
        print_trace(traces, statistics.median(times["trace"]))
    return 0


def print_trace(lines: list[str], shown: float) -> None:
    """The medians of the trace lines: ms since the process was made, per step."""
    steps: dict[str, list[tuple[float, float]]] = {}
    for line in lines:
        words = line.split()
        steps.setdefault("process made to run", []).append((0.0, float(words[1])))
        for i in range(2, len(words) - 2, 3):
            steps.setdefault(words[i], []).append((float(words[i + 1]), float(words[i + 2])))
    print(f"\nStart-up trace, {len(lines)} starts (ms since the process was made; median; "
          f"the trace build's window was seen after {shown * 1000:.0f} ms):\n")
    print("| step | starts at | ends at | takes |\n|---|---|---|---|")
    for name, spans in steps.items():
        start = statistics.median(s for s, _ in spans)
        end = statistics.median(e for _, e in spans)
        took = statistics.median(e - s for s, e in spans)
        print(f"| {name} | {start:.1f} | {end:.1f} | {took:.1f} |")


if __name__ == "__main__":
    sys.exit(main())

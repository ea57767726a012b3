#!/usr/bin/env python3
"""Two builds' lock timing side by side: both locks holding against each build's own stand-in
(--write-log) for --seconds, A and B in turns for --rounds rounds in one Wine session, so that the
machine's load falls on both alike; the deviations of the write intervals from 2000 ms pooled per
build. Asserts nothing.

    RAVKIT_BUILD=build/windows-test python3 bench/ab_jitter.py OLD_BUILD NEW_BUILD [--seconds 30] [--rounds 3]

OLD_BUILD and NEW_BUILD are Windows build folders (bin/Ravkit.exe, standin/Game.exe); the probe is
RAVKIT_BUILD's. Each lock is measured as bench/run.py measures it.
"""
from __future__ import annotations

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from run import Bench, bench_session, median, percentile  # noqa: E402
from harness import BuildLayout, build_from_environment  # noqa: E402


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("a", type=Path)
    parser.add_argument("b", type=Path)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    pooled: dict[str, list[float]] = {"A": [], "B": []}
    with bench_session(build_from_environment(), "ravkit-ab-") as common:
        sides = {}
        for name, root in (("A", args.a), ("B", args.b)):
            side = BuildLayout(root.resolve())
            # Each side runs against its own build's stand-in, in the same session.
            bench = Bench(common.session, common.probe, side, common.work / name)
            bench.work.mkdir(parents=True)
            sides[name] = (bench, bench.copy(side.ravkit_exe, "ravkit"))
        for _ in range(args.rounds):
            for name, (bench, exe) in sides.items():
                pooled[name] += bench.jitter(exe, args.seconds)["deviations"]
    print(f"A: {args.a}\nB: {args.b}\n")
    print(f"| lock write interval, deviation from 2000 ms, {args.rounds} x {args.seconds:.0f} s each | A | B |")
    print("|---|---|---|")
    for label, figure in (("intervals", len), ("median", median), ("p95", lambda v: percentile(v, 0.95)),
                          ("max", lambda v: max(v) if v else float("nan"))):
        values = [figure(pooled[name]) for name in ("A", "B")]
        cells = [f"{v}" if label == "intervals" else f"{v:.1f} ms" for v in values]
        print(f"| {label} | {cells[0]} | {cells[1]} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())

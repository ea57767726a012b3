#!/usr/bin/env python3
"""What the platform makes of a lock's beat without Ravkit: bench/lock_tick.exe (a window timer of
2000 ms, each tick reading the record pointer and writing money, as a lock's tick does) against
the stand-in with --write-log, for --seconds. Prints, as a markdown table, the deviations from
2000 ms of the ticks as handed over, of the writes as they were made (the read first), and of the
writes as they would have been made at the tick (the same ticks, each write's own duration only),
and the two calls' durations; with --ravkit, Ravkit's own locks in the same session right after,
measured as bench/run.py measures them. Asserts nothing.

    RAVKIT_BUILD=build/windows-test python3 bench/lock_tick.py [--seconds 200] [--ravkit]
"""
from __future__ import annotations

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from run import bench_session, deviations_of, emulated, median, percentile, write_times  # noqa: E402
from harness import build_from_environment, deadline  # noqa: E402


def row(label: str, values: list[float]) -> str:
    return (f"| {label} | {len(values)} | {median(values):.1f} ms | {percentile(values, 0.95):.1f} ms | "
            f"{max(values) if values else float('nan'):.1f} ms |")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=int, default=200)
    parser.add_argument("--ravkit", action="store_true", help="also Ravkit's locks, for as long")
    args = parser.parse_args()
    build = build_from_environment()
    tick_exe = build.root / "bench" / "lock_tick.exe"
    with bench_session(build, "ravkit-tick-") as bench:
        log = bench.work / "writes.log"
        game = bench.start_game("--write-log", bench.session.winpath(log))
        ticker = bench.session.start(tick_exe, [game.winpid(), args.seconds], cwd=tick_exe.parent)
        code = ticker.wait(deadline(args.seconds + 30))
        output = ticker.stdout()
        bench.stop(game)
        if code != 0:
            print(f"lock_tick.exe ended with {code}: {ticker.stderr()}", file=sys.stderr)
            return 1
        ravkit = bench.jitter(bench.copy(build.ravkit_exe, "ravkit"), args.seconds) if args.ravkit else None
        game_writes = write_times(log)["money"]
    ticks = [tuple(float(v) for v in line.split()) for line in output.splitlines() if len(line.split()) == 3]
    at_tick = [t for t, _, _ in ticks]
    written = [w for _, _, w in ticks]
    write_alone = [t + (w - r) for t, r, w in ticks]
    print(f"{'emulated' if emulated() else 'native'}, {len(ticks)} ticks over {args.seconds} s\n")
    print("| figure | count | median | p95 | max |")
    print("|---|---|---|---|---|")
    print(row("tick handed over, deviation from 2000 ms", deviations_of(at_tick)))
    print(row("write (read first), deviation from 2000 ms", deviations_of(written)))
    print(row("write as seen by the stand-in, deviation from 2000 ms", deviations_of(game_writes)))
    print(row("write at the tick (its own duration only), deviation", deviations_of(write_alone)))
    if ravkit is not None:
        print(row("Ravkit's locks (both), deviation from 2000 ms", ravkit["deviations"]))
    print(row("read of the record pointer, duration", [r - t for t, r, _ in ticks]))
    print(row("write of money, duration", [w - r for _, r, w in ticks]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

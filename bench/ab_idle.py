#!/usr/bin/env python3
"""Two builds of Ravkit side by side: the CPU time each uses over the same seconds of idle
watching, with the game running and with it absent; asserts nothing.

    RAVKIT_BUILD=build/windows-test python3 bench/ab_idle.py OLD/Ravkit.exe NEW/Ravkit.exe [--seconds 60]

Both run at once in one Wine session (the second copy under another file name, so that the
single-instance guard, which is named after the file, lets it run), so the machine's load falls on
both alike; that makes a small difference visible that two separate runs on a shared machine
would drown. Figures: utime+stime of each Wine process (/proc/<pid>/stat).
"""
from __future__ import annotations

import argparse
import shutil
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from run import bench_session, cpu_seconds  # noqa: E402
from harness import build_from_environment  # noqa: E402


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("a", type=Path)
    parser.add_argument("b", type=Path)
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()

    rows = ["| idle watching | A | B | B / A |", "|---|---|---|---|"]
    with bench_session(build_from_environment(), "ravkit-ab-") as bench:
        session, work = bench.session, bench.work
        a = work / "a" / "Ravkit.exe"
        b = work / "b" / "RavkitB.exe"
        for source, target in ((args.a, a), (args.b, b)):
            target.parent.mkdir(parents=True)
            shutil.copy2(source, target)
        for with_game, label in ((True, "game running"), (False, "game absent")):
            game = bench.start_game() if with_game else None
            if game is not None:
                game.winpid()
            first = session.start(a, cwd=a.parent)
            second = session.start(b, cwd=b.parent)
            bench.window_of("RavkitMainWindow", pid=first.winpid())
            bench.window_of("RavkitMainWindow", pid=second.winpid())
            time.sleep(3)
            before = (cpu_seconds(first.pid), cpu_seconds(second.pid))
            time.sleep(args.seconds)
            used = (cpu_seconds(first.pid) - before[0], cpu_seconds(second.pid) - before[1])
            for process in (first, second) + ((game,) if game else ()):
                bench.stop(process)
            ratio = f"{used[1] / used[0]:.2f}" if used[0] > 0 else "-"
            rows.append(f"| {label}, {args.seconds:.0f} s | {used[0] * 1000:.0f} ms | {used[1] * 1000:.0f} ms | {ratio} |")
    print(f"A: {args.a}\nB: {args.b}\n")
    print("\n".join(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())

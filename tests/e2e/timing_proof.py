"""Runs the timing scenarios of the About count, the locks and the watch twice: against the test
build whose timers have the wrong periods (every one must fail) and against the real build (every
one must pass). Exit code 0 only then; a table of both runs is printed.
Usage: timing_proof.py E2E_DIR OUT_DIR [--quick]

--quick runs one scenario per timer against the wrong build only (the real build's run is the test
command's own): the form the test command runs after the scenarios, so that a loosened timing
check fails CI."""
from __future__ import annotations

import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

TIMERS = "about,lock,watch"
WRONG = "ravkit-slow-timers"
# One scenario per timer, for --quick.
QUICK = ("test_about_counts_down_from_five_and_closes_itself_then_starts_again or "
         "test_a_running_lock_writes_once_every_2000ms or test_the_watch_ticks_every_2000ms")


def run(e2e: Path, out: Path, variant: str | None, select: str | None = None) -> dict[str, str]:
    """{scenario: "passed" | "failed" | "skipped"} of one run."""
    xml = out / f"{variant or 'real'}.xml"
    env = dict(os.environ, RAVKIT_E2E_TIMERS=TIMERS)
    env.pop("RAVKIT_E2E_VARIANT", None)
    if variant:
        env["RAVKIT_E2E_VARIANT"] = variant
    argv = [sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "-p", "no:rerunfailures", "-q",
            str(e2e), f"--junitxml={xml}"]
    if select:
        argv += ["-k", select]
    subprocess.run(argv, env=env, check=False)
    outcomes = {}
    for case in ElementTree.parse(xml).iter("testcase"):
        name = f"{case.get('classname')}::{case.get('name')}"
        if case.find("failure") is not None or case.find("error") is not None:
            outcomes[name] = "failed"
        elif case.find("skipped") is not None:
            outcomes[name] = "skipped"
        else:
            outcomes[name] = "passed"
    return outcomes


def main() -> int:
    e2e, out = Path(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    if "--quick" in sys.argv[3:]:
        wrong = run(e2e, out, WRONG, QUICK)
        print(f"\n{'scenario':<100} {WRONG}")
        for name in sorted(wrong):
            print(f"{name:<100} {wrong[name]}")
        proven = len(wrong) == 3 and all(v == "failed" for v in wrong.values())
        print("\nthe timing checks fail a build with the wrong periods" if proven
              else "\nNOT PROVEN: a timing scenario passed a build with the wrong periods, or one did not run")
        return 0 if proven else 1
    wrong = run(e2e, out, WRONG)
    real = run(e2e, out, None)
    print(f"\n{'scenario':<100} {WRONG:<20} real build")
    for name in sorted(set(wrong) | set(real)):
        print(f"{name:<100} {wrong.get(name, '-'):<20} {real.get(name, '-')}")
    proven = bool(wrong) and all(v == "failed" for v in wrong.values()) and \
        set(real) == set(wrong) and all(v == "passed" for v in real.values())
    print("\nthe timing checks fail the wrong periods and pass the right ones" if proven
          else "\nNOT PROVEN: a wrong period passed a timing scenario, or the real build failed one")
    return 0 if proven else 1


if __name__ == "__main__":
    sys.exit(main())

"""Runs the timing scenarios of the About count and the locks twice: against the test build whose
timers have the wrong periods (every one must fail) and against the real build (every one must
pass). Exit code 0 only then; a table of both runs is printed. Usage: timing_proof.py E2E_DIR OUT_DIR"""
from __future__ import annotations

import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

TIMERS = "about,lock"
WRONG = "ravkit-slow-timers"


def run(e2e: Path, out: Path, variant: str | None) -> dict[str, str]:
    """{scenario: "passed" | "failed" | "skipped"} of one run."""
    xml = out / f"{variant or 'real'}.xml"
    env = dict(os.environ, RAVKIT_E2E_TIMERS=TIMERS)
    env.pop("RAVKIT_E2E_VARIANT", None)
    if variant:
        env["RAVKIT_E2E_VARIANT"] = variant
    subprocess.run([sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "-p", "no:rerunfailures", "-q",
                    str(e2e), f"--junitxml={xml}"], env=env, check=False)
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

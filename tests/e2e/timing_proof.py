"""Proves the timing checks of the About count, the locks and the watch: each scenario below must
fail on its own period check (harness.timing.PERIOD_CHECK) against both test builds whose timers
have the wrong periods, one too slow and one too fast, and pass against the real build in the same
run. Anything else fails the proof and says why: a scenario that errors (in a fixture, or because a
build is missing), fails on another check, passes, or does not run. A table of the runs is printed.
Usage: timing_proof.py E2E_DIR OUT_DIR [--quick]

--quick runs one scenario per timer against the two wrong builds only: the form the test command
runs beside its scenarios, whose run is the real build's (it fails when one of them fails there),
so that a loosened timing check fails CI."""
from __future__ import annotations

import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from harness.timing import PERIOD_CHECK  # noqa: E402

TIMERS = "about,lock,watch"
WRONG = ("ravkit-slow-timers", "ravkit-fast-timers")
# The scenarios whose period checks are unstretched (a tick's lateness may stretch on a slow
# machine, the period may not), by the file they are in.
PROVEN = {
    "test_about.py": ["test_about_counts_down_from_five_and_closes_itself_then_starts_again",
                      "test_a_box_closed_by_the_user_keeps_the_count_for_the_next_one"],
    "test_locks.py": ["test_a_running_lock_writes_once_every_2000ms"],
    "test_check_while_playing.py": ["test_a_slow_reply_leaves_the_window_the_locks_and_the_keys_working"],
    "test_startup.py": ["test_the_watch_ticks_every_2000ms"],
}
# One scenario per timer, for --quick.
QUICK = ["test_about_counts_down_from_five_and_closes_itself_then_starts_again",
         "test_a_running_lock_writes_once_every_2000ms", "test_the_watch_ticks_every_2000ms"]


def run(e2e: Path, out: Path, variant: str | None, scenarios: list[str]) -> dict[str, str]:
    """{scenario: outcome} of one run, where the outcome is "passed", "period" (failed on its
    period check) or what else became of it."""
    xml = out / f"{variant or 'real'}.xml"
    xml.unlink(missing_ok=True)
    env = dict(os.environ, RAVKIT_E2E_TIMERS=TIMERS)
    env.pop("RAVKIT_E2E_VARIANT", None)
    if variant:
        env["RAVKIT_E2E_VARIANT"] = variant
    argv = [sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "-p", "no:rerunfailures", "-q",
            str(e2e), f"--junitxml={xml}", "-k", " or ".join(scenarios)]
    subprocess.run(argv, env=env, check=False)
    outcomes = {name: "did not run" for name in scenarios}
    if not xml.exists():
        return outcomes
    for case in ElementTree.parse(xml).iter("testcase"):
        name = case.get("name", "")
        if name not in outcomes:
            continue
        failure, error, skipped = case.find("failure"), case.find("error"), case.find("skipped")
        if error is not None:
            outcomes[name] = f"errored: {first_line(error)}"
        elif failure is not None:
            text = (failure.get("message") or "") + (failure.text or "")
            outcomes[name] = "period" if PERIOD_CHECK in text else f"failed elsewhere: {first_line(failure)}"
        elif skipped is not None:
            outcomes[name] = f"skipped: {first_line(skipped)}"
        else:
            outcomes[name] = "passed"
    return outcomes


def first_line(element) -> str:
    return ((element.get("message") or element.text or "").strip().splitlines() or [""])[0][:120]


def missing_builds() -> list[str]:
    """The wrong builds that are not there, named for the table (the proof fails on them)."""
    build = os.environ.get("RAVKIT_BUILD")
    if not build:
        return []
    return [v for v in WRONG if not (Path(build) / "variants" / v / "Ravkit.exe").is_file()]


def main() -> int:
    e2e, out = Path(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    quick = "--quick" in sys.argv[3:]
    scenarios = QUICK if quick else [name for names in PROVEN.values() for name in names]
    missing = missing_builds()
    runs = {variant: run(e2e, out, variant, scenarios) for variant in WRONG}
    if not quick:
        runs["real build"] = run(e2e, out, None, scenarios)
    columns = list(runs)
    print(f"\n{'scenario':<76} " + " ".join(f"{c:<22}" for c in columns))
    reasons = [f"the build {v} is missing" for v in missing]
    for name in scenarios:
        print(f"{name:<76} " + " ".join(f"{runs[c][name][:22]:<22}" for c in columns))
        for variant in WRONG:
            if runs[variant][name] != "period":
                reasons.append(f"{name} against {variant}: {runs[variant][name]} (must fail on its period check)")
        if not quick and runs["real build"][name] != "passed":
            reasons.append(f"{name} against the real build: {runs['real build'][name]} (must pass)")
    if reasons:
        print("\nNOT PROVEN:\n  " + "\n  ".join(reasons))
        return 1
    print("\nthe timing checks fail both wrong periods" + ("" if quick else " and pass the right ones"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

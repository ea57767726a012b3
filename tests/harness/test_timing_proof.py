"""The timing proof (tests/e2e/timing_proof.py) judged natively over stand-in scenarios of the same
names: it holds only when every scenario fails on its own period check against both wrong builds
(and, in the whole form, passes against the real one); a scenario that errors, fails on another
check, passes, is skipped or does not run, and a wrong build that is missing, fail it."""
from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
PROOF = ROOT / "tests" / "e2e" / "timing_proof.py"
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from timing_proof import PROVEN, QUICK, WRONG  # noqa: E402

# Each stand-in scenario does what FAKE_<variant or "real"> says: "period" (fails its period
# check), "other" (fails another check), "error" (its fixture fails), "pass", "skip".
SUITE = '''
import os
import pytest
from harness.timing import check_period

@pytest.fixture
def outcome():
    what = os.environ.get("FAKE_" + (os.environ.get("RAVKIT_E2E_VARIANT") or "real").replace("-", "_"), "pass")
    if what == "error":
        raise RuntimeError("the fixture could not start the program")
    return what

def act(what):
    if what == "period":
        check_period("the ticks came slower than a period of 2000")
    if what == "other":
        assert False, "a window did not show"
    if what == "skip":
        pytest.skip("not here")
'''


def suite(tmp_path: Path, names: list[str]) -> Path:
    e2e = tmp_path / "e2e"
    (e2e / "harness").mkdir(parents=True)
    (e2e / "harness" / "timing.py").write_text((ROOT / "tests" / "e2e" / "harness" / "timing.py").read_text())
    (e2e / "harness" / "__init__.py").write_text("")
    body = SUITE + "".join(f"\ndef {name}(outcome):\n    act(outcome)\n" for name in names)
    (e2e / "test_scenarios.py").write_text(body)
    return e2e


def prove(tmp_path: Path, quick: bool, outcomes: dict[str, str], names: list[str] | None = None,
          builds: tuple[str, ...] = WRONG) -> subprocess.CompletedProcess:
    scenarios = QUICK if quick else [n for ns in PROVEN.values() for n in ns]
    e2e = suite(tmp_path, names if names is not None else scenarios)
    build = tmp_path / "build"
    for variant in builds:
        (build / "variants" / variant).mkdir(parents=True)
        (build / "variants" / variant / "Ravkit.exe").write_bytes(b"MZ")
    env = {k: v for k, v in os.environ.items() if not k.startswith(("FAKE_", "RAVKIT_E2E"))}
    env.update({"FAKE_" + k.replace("-", "_"): v for k, v in outcomes.items()}, RAVKIT_BUILD=str(build),
               PYTHONPATH=str(e2e))
    argv = [sys.executable, str(PROOF), str(e2e), str(tmp_path / "out")] + (["--quick"] if quick else [])
    return subprocess.run(argv, env=env, capture_output=True, text=True, timeout=300)


SLOW, FAST = WRONG


@pytest.mark.parametrize("quick, outcomes, proven, said", [
    (True, {SLOW: "period", FAST: "period"}, True, "fail both wrong periods"),
    (False, {SLOW: "period", FAST: "period", "real": "pass"}, True, "pass the right ones"),
    # An error in a fixture is no failed period check.
    (True, {SLOW: "error", FAST: "period"}, False, "errored"),
    (True, {SLOW: "period", FAST: "error"}, False, "errored"),
    # A failure of another check proves nothing about the period.
    (True, {SLOW: "other", FAST: "period"}, False, "failed elsewhere"),
    # A check that only a slow timer fails is half a check.
    (True, {SLOW: "period", FAST: "pass"}, False, "passed"),
    (True, {SLOW: "skip", FAST: "period"}, False, "skipped"),
    # The whole form: the real build must pass every one in the same run.
    (False, {SLOW: "period", FAST: "period", "real": "other"}, False, "against the real build"),
    (False, {SLOW: "period", FAST: "period", "real": "error"}, False, "against the real build"),
])
def test_the_proof_holds_only_on_failed_period_checks(tmp_path, quick, outcomes, proven, said):
    result = prove(tmp_path, quick, outcomes)
    assert (result.returncode == 0) == proven, result.stdout + result.stderr
    assert said in result.stdout, result.stdout


def test_a_scenario_that_does_not_run_and_a_missing_build_fail_the_proof(tmp_path):
    result = prove(tmp_path, True, {SLOW: "period", FAST: "period"}, names=QUICK[:2])
    assert result.returncode == 1 and f"{QUICK[2]} against {SLOW}: did not run" in result.stdout, result.stdout
    result = prove(tmp_path / "again", True, {SLOW: "period", FAST: "period"}, builds=(SLOW,))
    assert result.returncode == 1 and f"the build {FAST} is missing" in result.stdout, result.stdout

"""The order of a whole run of the scenarios where Wine runs (scripts/e2e-here.sh), natively, over a
stand-in suite and a stand-in proof: the quick timing proof runs exactly once, taken by the second
runner (in a session of its own) when it joins, otherwise after the scenarios; and the run fails
when the proof fails, whoever ran it."""
from __future__ import annotations

import os
import shutil
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]

SUITE = '''
import os, time
from pathlib import Path

def test_a_scenario():
    # The first runner lasts until the second has begun, when it is to join at all.
    wait_for = os.environ.get("FAKE_WAIT_FOR")
    if wait_for and not os.environ.get("RAVKIT_E2E_RUNNER"):
        deadline = time.monotonic() + 60
        while not Path(wait_for).exists():
            assert time.monotonic() < deadline
            time.sleep(0.05)
'''

PROOF = '''
import os, sys
from pathlib import Path
with open(os.environ["FAKE_PROOF_LOG"], "a") as log:
    log.write((os.environ.get("RAVKIT_E2E_RUNNER") or "-") + " " + (os.environ.get("RAVKIT_E2E_CLAIMS") or "-") + "\\n")
Path(os.environ["FAKE_PROOF_LOG"] + ".ran").touch()
sys.exit(int(os.environ["FAKE_PROOF_CODE"]))
'''


@pytest.mark.parametrize("gate, whole, proof_code, code, proofs", [
    # The second runner joins and takes the proof first, in a session of its own, claiming nothing.
    ("open", "1", 0, 0, ["proof -"]),
    ("open", "1", 1, 1, ["proof -"]),
    # A gate that never opens: the proof runs after the scenarios, in the first runner's session.
    ("shut", "1", 0, 0, ["- -"]),
    ("shut", "1", 1, 1, ["- -"]),
    # No gate (one runner): the same.
    (None, "1", 1, 1, ["- -"]),
    (None, "1", 0, 0, ["- -"]),
    # A run of chosen scenarios has no proof.
    ("open", "0", 1, 0, []),
])
def test_the_quick_proof_runs_once_and_its_failure_fails_the_run(tmp_path, gate, whole, proof_code, code, proofs):
    tree = tmp_path / "tree"
    (tree / "scripts").mkdir(parents=True)
    shutil.copy2(ROOT / "scripts" / "e2e-here.sh", tree / "scripts" / "e2e-here.sh")
    (tree / "tests" / "e2e").mkdir(parents=True)
    (tree / "tests" / "e2e" / "test_suite.py").write_text(SUITE, encoding="utf-8")
    (tree / "tests" / "e2e" / "timing_proof.py").write_text(PROOF, encoding="utf-8")
    log = tmp_path / "proofs.log"
    env = {k: v for k, v in os.environ.items() if not k.startswith("RAVKIT_")}
    env.update(RAVKIT_BUILD=str(tmp_path / "build"), RAVKIT_E2E_WHOLE=whole, FAKE_PROOF_LOG=str(log),
               FAKE_PROOF_CODE=str(proof_code))
    if gate is not None:
        folder = tmp_path / "gate"
        folder.mkdir()
        env["RAVKIT_E2E_GATE"] = str(folder)
        if gate == "open":
            (folder / "open").touch()
            if whole == "1":
                env["FAKE_WAIT_FOR"] = f"{log}.ran"
    run = subprocess.run(["bash", str(tree / "scripts" / "e2e-here.sh")], env=env, capture_output=True, text=True,
                         timeout=300)
    assert run.returncode == code, run.stdout + run.stderr
    assert (log.read_text().splitlines() if log.exists() else []) == proofs

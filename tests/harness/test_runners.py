"""The scenarios' two runners (tests/e2e/harness/runners.py), natively, with two real pytest
processes over a small suite of three modules: every scenario runs exactly once, in one runner or
the other; fixtures of a module are set up and torn down in pairs in each runner, also around
scenarios passed over; the second runner runs from the end and claims nothing once the gate is shut."""
from __future__ import annotations

import hashlib
import os
import re
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

HARNESS = Path(__file__).resolve().parents[1] / "e2e"

CONFTEST = f"""
import os, sys, time
from pathlib import Path
import pytest
sys.path.insert(0, {str(HARNESS)!r})
from harness import runners

LOG = Path(os.environ["SUITE_LOG"])
WHO = os.environ.get("RAVKIT_E2E_RUNNER") or "first"

def note(line):
    with open(LOG, "a") as out:
        out.write(f"{{WHO}} {{line}}\\n")

def pytest_configure(config):
    runners.register(config)

@pytest.fixture(scope="module")
def module_thing(request):
    note(f"setup {{request.module.__name__}}")
    yield
    note(f"teardown {{request.module.__name__}}")

@pytest.fixture
def ran(request, module_thing):
    note(f"ran {{request.node.nodeid}}")
"""

# The first scenario of the first runner waits until the second runner has claimed one, and the
# second runner's first scenario may shut the gate: the orders the cases need, made, not hoped for.
MODULE = """
import os, time
from pathlib import Path

def wait_for_second():
    claims = Path(os.environ["RAVKIT_E2E_CLAIMS"])
    end = time.monotonic() + 60
    while time.monotonic() < end:
        if any((c / "by").is_file() and (c / "by").read_text().startswith("second")
               for c in claims.iterdir()):
            return
        time.sleep(0.05)
    raise AssertionError("the second runner claimed nothing")

def test_{m}_1(ran):
    if {first} and os.environ.get("WAIT_FOR_SECOND"):
        wait_for_second()

def test_{m}_2(ran):
    if os.environ.get("RAVKIT_E2E_RUNNER") and os.environ.get("SHUT_THE_GATE"):
        Path(os.environ["RAVKIT_E2E_GATE"], "open").unlink()

def test_{m}_3(ran):
    pass
"""

ALL = {f"test_{m}.py::test_{m}_{i}" for m in ("a", "b", "c") for i in (1, 2, 3)}


def run_two(tmp_path: Path, gate_open: bool, taken_before: tuple[str, ...] = (), **extra: str):
    suite = tmp_path / "suite"
    suite.mkdir()
    (suite / "conftest.py").write_text(CONFTEST)
    for m in ("a", "b", "c"):
        (suite / f"test_{m}.py").write_text(MODULE.format(m=m, first=m == "a"))
    claims, gate, log = tmp_path / "claims", tmp_path / "gate", tmp_path / "log"
    claims.mkdir()
    for nodeid in taken_before:  # as if claimed by a runner that is not there
        (claims / hashlib.sha1(nodeid.encode()).hexdigest()).mkdir()
    gate.mkdir()
    if gate_open:
        (gate / "open").touch()
    env = dict(os.environ, RAVKIT_E2E_CLAIMS=str(claims), RAVKIT_E2E_GATE=str(gate), SUITE_LOG=str(log),
               **extra)
    env.pop("RAVKIT_E2E_RUNNER", None)
    # The suite's own folder as the root, whatever the caller's: names are relative to it.
    argv = [sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "-q", "-rfER", "--rootdir", str(suite), str(suite)]
    first = subprocess.Popen(argv + ["--basetemp", str(tmp_path / "t1")], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
    # The second joins once the first has claimed its first scenario, as in the guest, later.
    end = time.monotonic() + 60
    while not any(claims.iterdir()) and time.monotonic() < end:
        time.sleep(0.05)
    second = subprocess.Popen(argv + ["--basetemp", str(tmp_path / "t2")], env=dict(env, RAVKIT_E2E_RUNNER="second"),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    out1, _ = first.communicate(timeout=120)
    out2, _ = second.communicate(timeout=120)
    assert first.returncode == 0, out1
    assert second.returncode == 0, out2
    lines = [line.split(" ", 2) for line in log.read_text().splitlines()]
    return lines, out1, out2


def ran_by(lines, who):
    return [rest for w, what, rest in lines if w == who and what == "ran"]


def check_pairs(lines, who):
    """Each module's fixture set up and torn down in turn, one module's at a time, nothing left up."""
    up = set()
    for w, what, module in lines:
        if w != who or what not in ("setup", "teardown"):
            continue
        if what == "setup":
            assert not up, f"{who}: {module} set up while {up} is still up"
            up.add(module)
        else:
            assert module in up, f"{who}: {module} torn down without a setup"
            up.remove(module)
    assert not up, f"{who}: left up: {up}"


def passed(out):
    found = re.search(r"(\d+) passed", out)
    return int(found.group(1)) if found else 0


@pytest.mark.parametrize("gate_open, taken_before, extra, second_runs", [
    # The gate open: the second runner takes scenarios from the end until the two meet.
    (True, (), {"WAIT_FOR_SECOND": "1"}, "some"),
    # The gate shut from the start: the second runner claims nothing, the first runs all.
    (False, (), {}, 0),
    # The last scenario of a module passed over: that module's fixture is torn down before the
    # next module's is set up, as after a scenario that ran.
    (False, ("test_a.py::test_a_3", "test_b.py::test_b_3"), {}, 0),
    # Shut while the second runner works (by its second scenario, test_c_2): it ends that scenario
    # and lets the rest go.
    (True, (), {"WAIT_FOR_SECOND": "1", "SHUT_THE_GATE": "1"}, 2),
])
def test_every_scenario_runs_exactly_once(tmp_path, gate_open, taken_before, extra, second_runs):
    lines, out1, out2 = run_two(tmp_path, gate_open, taken_before, **extra)
    first, second = ran_by(lines, "first"), ran_by(lines, "second")
    assert sorted(first + second) == sorted(ALL - set(taken_before)), (out1, out2)
    if second_runs == "some":
        assert second, out2
        # From the end: what the second runner ran is the tail of the order.
        assert second[0] == "test_c.py::test_c_3"
    else:
        assert len(second) == second_runs, out2
    # Only what a runner ran is reported by it.
    assert (passed(out1), passed(out2)) == (len(first), len(second))
    check_pairs(lines, "first")
    check_pairs(lines, "second")


def test_the_second_runners_prefix_is_a_copy_of_the_first_ones_only_once_it_is_whole(tmp_path):
    """Where Wine runs on the host, a fresh checkout's first runner makes its prefix while the
    second starts: the second waits for the first boot to end rather than copy it half made."""
    sys.path.insert(0, str(HARNESS))
    from harness import workers

    ready = tmp_path / "ready" / "e2e-wine"
    ready.mkdir(parents=True)
    (ready / "system.reg").write_text("whole")
    (ready / workers.REGISTRY_SET).write_text("settings the base's server may not have written yet")
    own = workers.worker_prefix(ready, "second")
    assert (own / "system.reg").read_text() == "whole"
    assert not (own / workers.REGISTRY_SET).exists(), "the copy must give the settings to its registry itself"

    nothing = tmp_path / "nothing" / "e2e-wine"
    nothing.mkdir(parents=True)
    assert not (workers.worker_prefix(nothing, "second") / "system.reg").exists()

    booting = tmp_path / "booting" / "e2e-wine"
    booting.mkdir(parents=True)
    (booting / "system.reg").write_text("half")
    (booting / workers.BOOTING).touch()

    def first_boot_ends() -> None:
        time.sleep(1)
        (booting / "user.reg").write_text("whole")
        (booting / "system.reg").write_text("whole")
        (booting / workers.BOOTING).unlink()

    boot = threading.Thread(target=first_boot_ends)
    boot.start()
    own = workers.worker_prefix(booting, "second")
    boot.join()
    assert (own / "system.reg").read_text() == "whole"
    assert (own / "user.reg").exists() and not (own / workers.BOOTING).exists()

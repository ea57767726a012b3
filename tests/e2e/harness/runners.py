"""Two runners of the scenarios where Wine runs (in the guest, or on the host), the second only
while the host has a processor to spare for it.

The first runner goes through the scenarios in their order, the second (started later, when the
host's gate opens) from the end. Before a runner starts a scenario it claims it, by making a folder
named after it in a folder both runners share: making a folder either succeeds or finds it made, so
exactly one runner runs each scenario. A scenario claimed by the other runner is passed over
without a report. The second runner claims only while the gate is open: once the host is busy it
lets the rest go, and the first runner, which runs to the end of its list, takes it.

    RAVKIT_E2E_CLAIMS   the shared claims folder (both runners; none: every scenario is this
                        runner's, as in a run of one)
    RAVKIT_E2E_RUNNER   "second" in the second runner
    RAVKIT_E2E_GATE     the folder on the host's share whose file "open" lets the second runner claim
"""
from __future__ import annotations

import hashlib
import os
from pathlib import Path
from typing import Optional

import pytest

SECOND = "second"


class Claims:
    def __init__(self, folder: Path, second: bool, gate: Optional[Path]) -> None:
        self.folder = folder
        self.second = second
        self.gate = gate
        self.taken = 0
        self.passed_over = 0
        self.let_go = False

    @staticmethod
    def from_environment() -> Optional["Claims"]:
        folder = os.environ.get("RAVKIT_E2E_CLAIMS")
        if not folder:
            return None
        gate = os.environ.get("RAVKIT_E2E_GATE")
        return Claims(Path(folder), os.environ.get("RAVKIT_E2E_RUNNER") == SECOND,
                      Path(gate) if gate else None)

    def gate_open(self) -> bool:
        return self.gate is not None and (self.gate / "open").exists()

    def take(self, nodeid: str) -> bool:
        """True when the scenario is this runner's to run: it claimed it now."""
        if self.second and (self.let_go or not self.gate_open()):
            # Once let go, never again: a gate that opens again finds the first runner further on.
            self.let_go = True
            self.passed_over += 1
            return False
        name = hashlib.sha1(nodeid.encode("utf-8")).hexdigest()
        try:
            (self.folder / name).mkdir()
        except FileExistsError:
            self.passed_over += 1
            return False
        (self.folder / name / "by").write_text(f"{self.who()}\n{nodeid}\n", encoding="utf-8")
        self.taken += 1
        return True

    def who(self) -> str:
        return SECOND if self.second else "first"

    def summary(self) -> str:
        line = f"the {self.who()} runner ran {self.taken} scenarios and passed over {self.passed_over}"
        if self.second and self.let_go:
            line += " (it let the rest go when the host's gate closed)"
        return line


class RunnerPlugin:
    """The pytest side: the second runner's order, the claim before each scenario, the count."""

    def __init__(self, claims: Claims) -> None:
        self.claims = claims

    @pytest.hookimpl(trylast=True)
    def pytest_collection_modifyitems(self, items) -> None:
        if self.claims.second:
            # From the end, so the two runners meet somewhere in the middle.
            items.reverse()

    @pytest.hookimpl(tryfirst=True)
    def pytest_runtest_protocol(self, item, nextitem):
        """A scenario the other runner claimed is passed over without a report; what the next
        scenario does not need is torn down, as after a scenario that ran."""
        if self.claims.take(item.nodeid):
            return None
        item.session._setupstate.teardown_exact(nextitem)
        return True

    def pytest_terminal_summary(self, terminalreporter) -> None:
        terminalreporter.section("runners")
        terminalreporter.line(self.claims.summary())


def register(config) -> None:
    """Makes this session one of two runners when the environment says so; otherwise nothing."""
    claims = Claims.from_environment()
    if claims is not None:
        config.pluginmanager.register(RunnerPlugin(claims), "ravkit-runners")

"""The built exes under test: each Windows build folder named in RAVKIT_EXE_BUILDS (separated by
the path separator, ':'), its Ravkit.exe, its update.exe and the Updater carried inside Ravkit.exe.
See README.md here."""
from __future__ import annotations

import os
import sys
from dataclasses import dataclass
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))

import pe  # noqa: E402

EMBEDDED = "Ravkit.exe's Updater"


@dataclass(frozen=True)
class Build:
    root: Path

    def setting(self, name: str) -> str:
        for line in (self.root / "CMakeCache.txt").read_text(encoding="utf-8").splitlines():
            if line.startswith(name + ":"):
                return line.split("=", 1)[1]
        raise KeyError(f"{name} is not set in {self.root / 'CMakeCache.txt'}")

    @property
    def ravkit(self) -> Path:
        return self.root / "bin" / "Ravkit.exe"

    @property
    def updater(self) -> Path:
        return self.root / "updater" / "update.exe"

    def embedded_updater(self) -> bytes:
        image = pe.PeImage.parse(self.ravkit.read_bytes())
        data = image.resource(pe.RT_RCDATA, "UPDATER_IMAGE")
        if data is None:
            raise AssertionError(f"{self.ravkit} carries no UPDATER_IMAGE")
        return data

    def exe_bytes(self, which: str) -> bytes:
        if which == EMBEDDED:
            return self.embedded_updater()
        return {"Ravkit.exe": self.ravkit, "update.exe": self.updater}[which].read_bytes()

    @property
    def signing_certificate(self) -> str:
        return self.setting("RAVKIT_SIGN_CERT")


def builds_from_environment() -> list[Build]:
    value = os.environ.get("RAVKIT_EXE_BUILDS")
    if not value:
        raise RuntimeError("RAVKIT_EXE_BUILDS is not set: name the Windows build folders to check "
                           "(for example build/windows-test:build/windows)")
    builds = [Build(Path(p).resolve()) for p in value.split(os.pathsep) if p]
    for b in builds:
        for needed in (b.root / "CMakeCache.txt", b.ravkit, b.updater):
            if not needed.is_file():
                raise RuntimeError(f"{needed} is missing: build {b.root} first (scripts/build.sh)")
    return builds


def pytest_generate_tests(metafunc):
    builds = builds_from_environment()
    if "build" in metafunc.fixturenames:
        if "exe" in metafunc.fixturenames:
            metafunc.parametrize(("build", "exe"), [(b, e) for b in builds for e in ("Ravkit.exe", "update.exe", EMBEDDED)],
                                 ids=[f"{b.root.name}-{e}" for b in builds for e in ("Ravkit.exe", "update.exe", "embedded")])
        else:
            metafunc.parametrize("build", builds, ids=[b.root.name for b in builds])


@pytest.fixture(scope="session")
def first_build() -> Build:
    return builds_from_environment()[0]

"""Where a Windows build folder keeps the programs the scenarios run."""
from __future__ import annotations

import os
from dataclasses import dataclass
from pathlib import Path


class BuildMissing(RuntimeError):
    """The Windows build the scenarios need is not there."""


@dataclass(frozen=True)
class BuildLayout:
    root: Path

    @property
    def ravkit_exe(self) -> Path:
        """The Ravkit.exe the scenarios run: the build's own, or the test variant that
        RAVKIT_E2E_VARIANT names (a folder under <build>/variants, such as ravkit-slow-timers)."""
        variant = os.environ.get("RAVKIT_E2E_VARIANT")
        return self.variant_exe(variant) if variant else self.root / "bin" / "Ravkit.exe"

    def variant_exe(self, name: str) -> Path:
        """The Ravkit.exe of a test variant (tests/e2e/CMakeLists.txt: ravkit_variant)."""
        return self.root / "variants" / name / "Ravkit.exe"

    @property
    def updater_exe(self) -> Path:
        return self.root / "updater" / "update.exe"

    @property
    def game_exe(self) -> Path:
        return self.root / "standin" / "Game.exe"

    @property
    def e2e_dir(self) -> Path:
        return self.root / "tests" / "e2e"

    @property
    def probe_exe(self) -> Path:
        return self.e2e_dir / "probe.exe"

    def helper_exe(self, name: str) -> Path:
        """A helper built by tests/e2e/CMakeLists.txt (ravkit_e2e_exe), such as "platform_check"."""
        return self.e2e_dir / (name if name.endswith(".exe") else name + ".exe")

    @property
    def artifacts(self) -> Path:
        path = self.root / "e2e-artifacts"
        path.mkdir(parents=True, exist_ok=True)
        return path

    @property
    def default_prefix(self) -> Path:
        return self.root / "e2e-wine"

    def setting(self, name: str) -> str:
        """A CMake cache value of the build, such as RAVKIT_PROGRAM_VERSION."""
        for line in (self.root / "CMakeCache.txt").read_text(encoding="utf-8").splitlines():
            if line.startswith(name + ":"):
                return line.split("=", 1)[1]
        raise KeyError(f"{name} is not set in {self.root / 'CMakeCache.txt'}")


def build_from_environment() -> BuildLayout:
    """The build named by RAVKIT_BUILD; an error (never a skip) when it is missing or incomplete."""
    value = os.environ.get("RAVKIT_BUILD")
    if not value:
        raise BuildMissing(
            "RAVKIT_BUILD is not set: point it at a Windows build configured with -DRAVKIT_BUILD_E2E=ON "
            "(for example build/windows-test, made by scripts/build.sh test-windows)")
    layout = BuildLayout(Path(value).resolve())
    for needed in (layout.ravkit_exe, layout.probe_exe):
        if not needed.is_file():
            raise BuildMissing(f"{needed} is missing: build {layout.root} with -DRAVKIT_BUILD_E2E=ON first")
    return layout

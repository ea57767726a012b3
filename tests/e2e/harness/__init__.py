"""The end-to-end harness: a Wine session, the probe, and helpers for Ravkit's own programs."""
import os as _os
from pathlib import Path as _Path

# The tests' throwaway publisher keys are encrypted under this passphrase (scripts/build.sh makes
# them with it); the publisher's tools read it from here, never from a command line.
THROWAWAY_PASSPHRASE = _Path(__file__).resolve().parents[2] / "publisher" / "throwaway-passphrase.txt"
_os.environ.setdefault("RAVKIT_KEY_PASSPHRASE_FILE", str(THROWAWAY_PASSPHRASE))
from .checkboxes import box_state, click_box
from .paths import BuildLayout, BuildMissing, build_from_environment
from .probe import Probe, ProbeError
from .wine import DESKTOP_SIZE, SLOW, SYSTEM_PROCESSES, WineProcess, WineSession, deadline, poll, signed_exit_code

__all__ = [
    "box_state", "click_box", "BuildLayout", "BuildMissing", "build_from_environment", "Probe", "ProbeError", "DESKTOP_SIZE", "SLOW", "deadline",
    "SYSTEM_PROCESSES", "WineProcess", "WineSession", "poll", "signed_exit_code",
]

"""The end-to-end harness: a Wine session, the probe, and helpers for Ravkit's own programs."""
from .checkboxes import box_state, click_box
from .paths import BuildLayout, BuildMissing, build_from_environment
from .probe import Probe, ProbeError
from .wine import DESKTOP_SIZE, SLOW, SYSTEM_PROCESSES, WineProcess, WineSession, deadline, poll, signed_exit_code

__all__ = [
    "box_state", "click_box", "BuildLayout", "BuildMissing", "build_from_environment", "Probe", "ProbeError", "DESKTOP_SIZE", "SLOW", "deadline",
    "SYSTEM_PROCESSES", "WineProcess", "WineSession", "poll", "signed_exit_code",
]

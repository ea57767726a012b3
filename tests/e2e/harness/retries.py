"""The harness's own second tries, counted and listed like reruns: a right click that opened no
menu in 3 s is made once more, and a key whose modifiers Wine let go is pressed again (the probe
says how many times). Each is a second chance a scenario took; the summary lists them all, so that
a run that needed many shows it."""
from __future__ import annotations

import os

TAKEN: list[str] = []


def note(what: str) -> None:
    """Remembers one second try, with the scenario that took it."""
    scenario = os.environ.get("PYTEST_CURRENT_TEST", "?").split(" ")[0]
    TAKEN.append(f"{scenario}: {what}")

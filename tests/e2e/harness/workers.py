"""What a pytest-xdist worker needs to run its scenarios beside another: the test build asks one
fixed port on 127.0.0.1 for its updates and the programs find each other's windows and processes
through one Wine server, so each worker gets a loopback network, a Wine prefix (and so a server)
and an X display of its own."""
from __future__ import annotations

import ctypes
import os
import shutil
import subprocess
import time
from pathlib import Path

CLONE_NEWNET = 0x40000000
# Lies in a prefix while its first boot runs (harness/wine.py): it is not whole yet.
BOOTING = ".ravkit-e2e-booting"
# Holds the settings last given to a prefix's registry (harness/wine.py).
REGISTRY_SET = ".ravkit-e2e-registry"


def isolate_network() -> None:
    """Moves this process (and all it starts) into a network namespace of its own with its
    loopback up: a server on 127.0.0.1 here is not the other worker's. Needs root, as the guest's
    runs and CI have; anything else is an error, never a run that shares the port."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNET) != 0:
        raise OSError(ctypes.get_errno(), "a worker needs a network of its own (unshare, as root)")
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


def worker_prefix(base: Path, worker: str) -> Path:
    """A prefix of the worker's own beside `base`: a copy of it when it is ready (the guest's, or
    one the first runner booted), otherwise a new one that the session creates on first use. A
    base whose first boot is still running (a fresh checkout where Wine runs on the host) is
    waited for rather than copied half made."""
    own = base.with_name(f"{base.name}-{worker}")
    deadline = time.monotonic() + 600
    while (base / BOOTING).exists() and time.monotonic() < deadline:
        time.sleep(1)
    ready = (base / "system.reg").exists() and not (base / BOOTING).exists()
    if not (own / "system.reg").exists() and ready:
        shutil.rmtree(own, ignore_errors=True)
        subprocess.run(["cp", "-a", str(base), str(own)], check=True)
        # The base's server may not have written the settings it was given to its files yet: the
        # copy gives them to its own.
        (own / REGISTRY_SET).unlink(missing_ok=True)
    return own

#!/usr/bin/env python3
"""Runs a command as the root of a process tree that keeps what its programs leave behind, and
returns the command's code.

Where Wine runs on the host, the scenarios' programs do not all stay below the runner that started
them: Wine's server detaches itself, and a Windows program outlives the Wine process that started
it. Marked as the subreaper of its tree, this process becomes the parent of every such program
(instead of the system's first process), waits for it when it ends, and so counts its processor
time among its children's. The second runner's gate (scripts/load-gate.py --tree) leaves out
this whole tree, as it leaves out the guest's emulator.

    scripts/subreaper.py COMMAND [ARGS...]
"""
from __future__ import annotations

import ctypes
import os
import signal
import sys

PR_SET_CHILD_SUBREAPER = 36


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "cannot become the subreaper of the scenarios' programs")
    command = os.posix_spawnp(sys.argv[1], sys.argv[1:], os.environ)
    # Asked to end, the command is told so; its programs are ended by it (the harness ends what it
    # started) or by whoever ends the tree.
    def tell(received: int, _frame) -> None:
        try:
            os.kill(command, received)
        except ProcessLookupError:
            pass  # it has ended already

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, tell)
    while True:
        try:
            pid, status = os.wait()  # the command, or a program left to this process
        except ChildProcessError:
            return 1  # cannot happen while the command runs: it is a child until waited for
        if pid == command:
            return os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Where a command's processor time goes: runs it with Linux's process accounting on and prints the
processor time (user and system) of every program it ran, summed by program name, the largest
first. For the end-to-end scenarios, run it where the Windows programs run (in the emulated guest
the programs and Wine's server are the guest's, not the host's):

    RAVKIT_BUILD=build/windows-test RAVKIT_E2E_SECOND=0 scripts/with-wine.sh \\
        /usr/bin/python3 bench/process_time.py scripts/e2e-here.sh -k "test_locks"

Needs the right to switch accounting on (root) and a kernel with it (Debian's has it). A program is
counted when it ends, under the name it has then: a Wine program under its file name (Ravkit.exe,
wineserver32), one whose last thread was a worker under that thread's name (wine_mmdevapi_n...).
Its exit code is the command's. Asserts nothing.
"""
from __future__ import annotations

import collections
import ctypes
import os
import struct
import subprocess
import sys
import tempfile

RECORD = 64  # struct acct_v3 (linux/acct.h); version 2 records have the same size
TICKS = 100  # AHZ: the unit of the recorded times


def decode_comp(value: int) -> int:
    """A comp_t: a 13-bit mantissa and a 3-bit base-8 exponent."""
    return (value & 0x1FFF) << (3 * (value >> 13))


def records(data: bytes):
    """(program name, processor seconds) of each record."""
    for offset in range(0, len(data) - RECORD + 1, RECORD):
        record = data[offset:offset + RECORD]
        if record[1] & 0x0F == 3:
            user, system = struct.unpack_from("<HH", record, 32)
            name = record[48:64]
        else:
            user, system = struct.unpack_from("<HH", record, 8)
            name = record[38:55]
        yield name.split(b"\0")[0].decode(errors="replace"), (decode_comp(user) + decode_comp(system)) / TICKS


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    libc = ctypes.CDLL(None, use_errno=True)
    handle, path = tempfile.mkstemp(prefix="process-time-")
    os.close(handle)
    try:
        if libc.acct(path.encode()) != 0:
            print(f"process accounting could not be switched on: {os.strerror(ctypes.get_errno())}", file=sys.stderr)
            return 2
        try:
            code = subprocess.call(sys.argv[1:])
        finally:
            libc.acct(None)
        with open(path, "rb") as file:
            data = file.read()
    finally:
        os.unlink(path)
    totals: dict[str, list] = collections.defaultdict(lambda: [0, 0.0])
    for name, seconds in records(data):
        totals[name][0] += 1
        totals[name][1] += seconds
    everything = sum(seconds for _, seconds in totals.values()) or 1.0
    print("\n| program | runs | processor time | share | each |\n|---|---|---|---|---|")
    for name, (runs, seconds) in sorted(totals.items(), key=lambda item: -item[1][1])[:30]:
        print(f"| {name} | {runs} | {seconds:.1f} s | {100 * seconds / everything:.1f} % | {1000 * seconds / runs:.0f} ms |")
    print(f"| all {sum(runs for runs, _ in totals.values())} programs | | {everything:.1f} s | | |")
    return code


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# Proves the timing checks: runs the timing scenarios of the About count and the locks against
# the test build of Ravkit whose About count comes every 1300 ms and whose locks write every
# 2600 ms (variants/ravkit-slow-timers), without reruns, and succeeds only when every one of them
# fails. Then runs the same scenarios against the real Ravkit.exe, which must pass them.
#   scripts/timing-proof.sh            # RAVKIT_BUILD: a Windows build to use instead of build/windows-test
# Where this host cannot run 32-bit code it runs in the emulated guest (scripts/guest.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source "$root/scripts/test-build.sh"
report="$RAVKIT_BUILD/timing-proof"
mkdir -p "$report"
proof=(/usr/bin/python3 "$root/tests/e2e/timing_proof.py" "$root/tests/e2e" "$report")
exec "$root/scripts/with-wine.sh" "${proof[@]}"

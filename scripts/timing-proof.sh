#!/usr/bin/env bash
# Proves the timing checks: runs the timing scenarios of the About count, the locks and the watch
# against the test builds of Ravkit whose timers come too slow (About count 1300 ms, locks 2600 ms,
# watch 3000 ms: variants/ravkit-slow-timers) and too fast (700, 1400, 1400 ms:
# variants/ravkit-fast-timers), without reruns, and succeeds only when every one of them fails on
# its own period check against both; then runs them against the real Ravkit.exe, which must pass
# them all (tests/e2e/timing_proof.py).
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

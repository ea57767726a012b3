#!/usr/bin/env bash
# Runs where the Windows programs run (natively, or inside the guest: scripts/e2e.sh starts it
# through scripts/with-wine.sh): the scenarios with the given pytest arguments, then, for a whole
# run (no scenarios selected), the quick proof that the timing checks fail a test build whose
# timers have the wrong periods (tests/e2e/timing_proof.py --quick). Fails when either fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
whole=${RAVKIT_E2E_WHOLE:-0}
/usr/bin/python3 -m pytest -p no:cacheprovider -q -rfER --durations=15 "$root/tests/e2e" "$@"
rc=$?
if [ "$whole" = 1 ]; then
  echo "== the timing checks against a build with the wrong periods"
  /usr/bin/python3 "$root/tests/e2e/timing_proof.py" "$root/tests/e2e" "$RAVKIT_BUILD/timing-proof" --quick || rc=1
fi
exit $rc

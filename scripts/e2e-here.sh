#!/usr/bin/env bash
# Runs where the Windows programs run (natively, or inside the guest: scripts/e2e.sh starts it
# through scripts/with-wine.sh): the scenarios with the given pytest arguments, then, for a whole
# run (no scenarios selected), the quick proof that the timing checks fail a test build whose
# timers have the wrong periods (tests/e2e/timing_proof.py --quick). Fails when either fails.
#
# With RAVKIT_E2E_GATE (a folder of the host's, shared with the guest: scripts/e2e.sh): a second runner joins the
# first once the host opens that gate, and the two share the scenarios (tests/e2e/harness/runners.py);
# the second one's output follows the first one's.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
whole=${RAVKIT_E2E_WHOLE:-0}
pytest_args=(-p no:cacheprovider -q -rfER --durations=15 "$root/tests/e2e" "$@")

if [ -z "${RAVKIT_E2E_GATE:-}" ]; then
  /usr/bin/python3 -m pytest "${pytest_args[@]}"
  rc=$?
else
  work=$(mktemp -d)
  mkdir "$work/claims"
  export RAVKIT_E2E_CLAIMS="$work/claims"
  /usr/bin/python3 -m pytest "${pytest_args[@]}" &
  first=$!
  second=
  while kill -0 "$first" 2>/dev/null; do
    if [ -e "$RAVKIT_E2E_GATE/open" ]; then
      echo "== [$(date +%T)] the host has a processor to spare: a second runner joins"
      RAVKIT_E2E_RUNNER=second /usr/bin/python3 -m pytest "${pytest_args[@]}" --basetemp="$work/second-tmp" \
        >"$work/second.log" 2>&1 &
      second=$!
      break
    fi
    sleep 2
  done
  wait "$first"
  rc=$?
  if [ -n "$second" ]; then
    wait "$second" || rc=1
    echo "== the second runner's scenarios"
    cat "$work/second.log"
  else
    echo "== no second runner: the host's gate stayed closed"
  fi
  # What follows runs its scenarios whole, claimed by no one.
  unset RAVKIT_E2E_CLAIMS
fi

if [ "$whole" = 1 ]; then
  echo "== the timing checks against a build with the wrong periods"
  /usr/bin/python3 "$root/tests/e2e/timing_proof.py" "$root/tests/e2e" "$RAVKIT_BUILD/timing-proof" --quick || rc=1
fi
exit $rc

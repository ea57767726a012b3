#!/usr/bin/env bash
# Runs where the Windows programs run (natively, or inside the guest: scripts/e2e.sh starts it
# through scripts/with-wine.sh): the scenarios with the given pytest arguments, and for a whole run
# (no scenarios selected) the quick proof that the timing checks fail the test builds whose timers
# have the wrong periods, too slow and too fast (tests/e2e/timing_proof.py --quick): taken by the second runner before its
# scenarios, or after the scenarios when there is none. Fails when either fails.
#
# With RAVKIT_E2E_GATE (a folder of the host's, shared with the guest: scripts/e2e.sh): a second runner joins the
# first once the host opens that gate, and the two share the scenarios (tests/e2e/harness/runners.py);
# the second one's output follows the first one's.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
whole=${RAVKIT_E2E_WHOLE:-0}
pytest_args=(-p no:cacheprovider -q -rfER --durations=15 "$root/tests/e2e" "$@")

# The quick proof: its pytest claims nothing and keeps to a temporary folder of its own; beside a
# runner it has a Wine session of its own as well (RAVKIT_E2E_RUNNER: a network, a prefix and a
# display of its own, tests/e2e/harness/workers.py).
#   proof TEMPORARY-FOLDER [SESSION-NAME]
proof() {
  echo "== the timing checks against a build with the wrong periods"
  env -u RAVKIT_E2E_CLAIMS -u RAVKIT_E2E_RUNNER ${2:+RAVKIT_E2E_RUNNER=$2} PYTEST_ADDOPTS="--basetemp=$1" \
    /usr/bin/python3 "$root/tests/e2e/timing_proof.py" "$root/tests/e2e" "$RAVKIT_BUILD/timing-proof" --quick
}
proven=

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
      # In a whole run it takes the quick proof first, beside the first runner, so that the proof
      # does not run alone after both.
      (
        if [ "$whole" = 1 ]; then
          proof "$work/proof-tmp" proof
          echo $? >"$work/proven"
        fi
        RAVKIT_E2E_RUNNER=second /usr/bin/python3 -m pytest "${pytest_args[@]}" --basetemp="$work/second-tmp"
      ) >"$work/second.log" 2>&1 &
      second=$!
      break
    fi
    sleep 2
  done
  wait "$first"
  rc=$?
  if [ -n "$second" ]; then
    wait "$second" || rc=1
    echo "== the second runner's part"
    cat "$work/second.log"
    proven=$(cat "$work/proven" 2>/dev/null)
  else
    echo "== no second runner: the host's gate stayed closed"
  fi
  # What follows runs its scenarios whole, claimed by no one.
  unset RAVKIT_E2E_CLAIMS
fi

if [ "$whole" = 1 ]; then
  if [ -z "$proven" ]; then
    proof "$(mktemp -d)"
    proven=$?
  fi
  [ "$proven" = 0 ] || rc=1
else
  echo "== the timing proof did not run: only a selection of the scenarios ran (scripts/timing-proof.sh runs it alone)"
fi
exit $rc

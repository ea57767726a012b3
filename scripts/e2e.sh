#!/usr/bin/env bash
# The end-to-end scenarios (tests/e2e) against RAVKIT_BUILD (a Windows build with
# -DRAVKIT_BUILD_E2E=ON, brought up to date; without it build/windows-test is built), where this
# host's Windows programs run (scripts/with-wine.sh). Arguments go to pytest.
# RAVKIT_E2E_WORKERS=2 runs them on two workers (pytest-xdist; each with a network, a Wine prefix
# and a display of its own, which needs the right to make a network namespace).
# With one worker, a second runner joins the first once the host has a processor to spare beside
# the scenarios, and leaves the rest to the first when it no longer has (scripts/load-gate.py,
# tests/e2e/harness/runners.py); RAVKIT_E2E_SECOND=0 keeps to one runner.
# Also the test of the label "e2e" of the test build (`ctest --preset e2e`).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source "$root/scripts/test-build.sh" >/dev/null
# The publisher's release check, which some scenarios run beside the Windows programs: built here,
# natively, in a folder of its own; it needs no shared library but the C library, so it runs in
# the guest as well.
RAVKIT_RELEASE_CHECK=$("$root/tools/publisher/build-check.sh")
export RAVKIT_RELEASE_CHECK
# Found out once; with-wine.sh then takes the same way without trying the host again.
RAVKIT_WINE=$("$root/scripts/wine-mode.sh")
export RAVKIT_WINE
# One worker by default: two halve the scenarios' time on a quiet host, but beside a parallel build
# the emulated guest starves them (many scenarios failed there), and one chance failure costs the
# whole run.
workers=${RAVKIT_E2E_WORKERS:-1}
if [ "$workers" -gt 1 ] && [ "$RAVKIT_WINE" = native ] && ! unshare -n true 2>/dev/null; then
  workers=1
fi
# Only the scenarios marked as timing checks are run once more when they fail (conftest.py); each
# rerun is listed in the summary, and the slowest scenarios are named after it.
# A whole run (no arguments: every scenario) holds the quick proof that the timing checks fail
# a build with the wrong periods (scripts/e2e-here.sh).
RAVKIT_E2E_WHOLE=$([ $# -eq 0 ] && echo 1 || echo 0)
export RAVKIT_E2E_WHOLE
args=()
[ "$workers" -gt 1 ] && args+=(-n "$workers" --dist load)
echo "== end-to-end under Wine ($RAVKIT_WINE, $workers worker(s))"
# A second runner has a network of its own (tests/e2e/harness/workers.py): on the host that needs
# the right to make one (as root); without it, one runner.
second=${RAVKIT_E2E_SECOND:-1}
if [ "$RAVKIT_WINE" = native ] && ! unshare -n true 2>/dev/null; then
  second=0
fi
if [ "$workers" -gt 1 ] || [ "$second" = 0 ]; then
  exec "$root/scripts/with-wine.sh" "$root/scripts/e2e-here.sh" "${args[@]}" "$@"
fi
# The gate lies in the checkout, which the guest shares at the same path.
RAVKIT_E2E_GATE="$root/build/e2e-gate"
export RAVKIT_E2E_GATE
rm -rf "$RAVKIT_E2E_GATE"
gate_pid=
trap '[ -z "$gate_pid" ] || kill $gate_pid 2>/dev/null || true' EXIT
set +e
if [ "$RAVKIT_WINE" = guest ]; then
  # The scenarios' load is the guest's emulator.
  /usr/bin/python3 "$root/scripts/load-gate.py" "$RAVKIT_E2E_GATE" --program qemu-system-x86_64 &
  gate_pid=$!
  "$root/scripts/with-wine.sh" "$root/scripts/e2e-here.sh" "${args[@]}" "$@"
  rc=$?
else
  # Here it is every program the runners start, also those Wine detaches from them.
  /usr/bin/python3 "$root/scripts/subreaper.py" "$root/scripts/e2e-here.sh" "${args[@]}" "$@" &
  runners=$!
  /usr/bin/python3 "$root/scripts/load-gate.py" "$RAVKIT_E2E_GATE" --tree "$runners" &
  gate_pid=$!
  wait "$runners"
  rc=$?
fi
set -e
echo "== the second runner's gate (the host's load beside the scenarios):"
cat "$RAVKIT_E2E_GATE/log" 2>/dev/null || echo "   it never opened"
exit $rc

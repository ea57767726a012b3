#!/usr/bin/env bash
# Sets up, builds and runs every test tier: native unit tests and the source layout (under
# AddressSanitizer and UndefinedBehaviorSanitizer), a short fuzz pass, the built exes read as
# Windows reads them (the test and the release build), and the real exes under Wine against the
# stand-in game and a local HTTP server (scripts/e2e.sh; in the emulated guest where this host runs
# no 32-bit code). Each tier is also a ctest label of its build (unit, layout, fuzz, exe, e2e).
# Arguments go to the scenarios' pytest.
#
# The end-to-end scenarios take most of the time and need only the test build: they start as soon
# as it is built and run while the host builds and runs the other tiers; their output follows at
# the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"
mode=$("$root/scripts/wine-mode.sh")
mkdir -p build

# Each tier's header, and after it what the tier took: seconds on the clock, and the processor time
# of the tiers so far (bash counts a child once it has ended; the scenarios, running in the
# background, are counted from the tier in which they end).
tier_start=$SECONDS
tier() {
  local cpu
  if [ -n "${tier_name:-}" ]; then
    # Not in a command substitution: its subshell would count only children of its own.
    times >build/tier-times
    cpu=$(sed -n 2p build/tier-times)
    echo "-- $tier_name: $((SECONDS - tier_start)) s (the tiers' processor time so far, user and system: $cpu)"
  fi
  tier_name=$1
  tier_start=$SECONDS
  [ -n "$1" ] && echo "== $1"
  return 0
}

if [ "$mode" = guest ]; then
  # The guest image is built (or found in the cache) while the host builds the test build.
  "$root/scripts/guest.sh" image >build/guest-image.log 2>&1 &
fi

tier "the test build of the exes (build/windows-test)"
"$root/scripts/build.sh" test-windows
export RAVKIT_BUILD="$root/build/windows-test"

e2e_log="$root/build/e2e.log"
# In the guest, the image build started above holds the image lock: the run waits for it and then
# finds the image (or, had it failed, tries once more and says why).
tier ""
echo "== end-to-end under Wine ($mode): started, its output follows at the end"
"$root/scripts/e2e.sh" "$@" >"$e2e_log" 2>&1 &
e2e_pid=$!
# Whatever ends this script ends the scenarios too (the guest's emulator is a grandchild).
kill_tree() {
  local child
  for child in $(pgrep -P "$1" || true); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
trap 'kill_tree $e2e_pid' EXIT
# The other tiers yield to the scenarios: they use what the scenarios' programs leave of the
# processors, while the programs' timers keep their beat (the timing scenarios of the first
# minutes met these builds at equal priority and were now and then run a second time). Yielding,
# they leave the second runner its processor too: its gate counts no niced load
# (scripts/load-gate.py), so it joins from the start, and the tiers fill the gaps.
renice -n 19 $$ >/dev/null

# The unit tests run once, in the sanitizers' build: it is the plain debug build with the sanitizers'
# checks added, so a plain run would check nothing more and cost a build of its own (about three
# processor-minutes here, which the scenarios' emulator wants).
tier "unit tests and the source layout, under AddressSanitizer and UndefinedBehaviorSanitizer"
"$root/scripts/build.sh" sanitize
ctest --preset native-sanitize -j 2

tier "fuzz targets, short pass"
"$root/scripts/fuzz.sh" short

tier "the exes as Windows reads them: headers, imports, version, manifest, signatures"
"$root/scripts/build.sh" windows
ctest --preset windows-test-exe
ctest --preset windows-exe

tier "end-to-end under Wine ($mode): waiting for it to end"
set +e
wait "$e2e_pid"
e2e_rc=$?
set -e
tier ""
trap - EXIT
if [ "$mode" = guest ] && [ "$e2e_rc" -ne 0 ]; then
  echo "-- the guest image's log (build/guest-image.log), last lines:"
  tail -n 20 build/guest-image.log 2>/dev/null || true
fi
cat "$e2e_log"
exit "$e2e_rc"

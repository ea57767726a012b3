#!/usr/bin/env bash
# Sets up, builds and runs every test: native unit tests (plain and under sanitizers), a short fuzz
# pass, the built exes read as Windows reads them (tests/exe: the test and the release build), and
# the real exes under Wine against the stand-in game and a local HTTP server. Where this host
# cannot run 32-bit code (scripts/wine-mode.sh; RAVKIT_WINE=native|guest forces a way), the
# end-to-end scenarios run in the emulated guest (scripts/guest.sh), the same scenarios with the
# same harness. Arguments go to pytest.
#
# The end-to-end scenarios take most of the time and need only the test build: they start as soon
# as it is built and run while the host builds and runs the other tiers; their output follows at
# the end. RAVKIT_E2E_WORKERS=2 runs them on two workers (pytest-xdist; each with a network, a Wine
# prefix and a display of its own, which needs the right to make a network namespace).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"
mode=$("$root/scripts/wine-mode.sh")
mkdir -p build

if [ "$mode" = guest ]; then
  # The guest image is built (or found in the cache) while the host builds the test build.
  "$root/scripts/guest.sh" image >build/guest-image.log 2>&1 &
fi

echo "== the test build of the exes (build/windows-test)"
"$root/scripts/build.sh" test-windows

# One worker by default: two halve the scenarios' time on a quiet host, but beside a parallel build
# the emulated guest starves them (many scenarios failed there), and one chance failure costs the
# whole run. RAVKIT_E2E_WORKERS=2 asks for two where a network of one's own can be made.
workers=${RAVKIT_E2E_WORKERS:-1}
if [ "$workers" -gt 1 ] && [ "$mode" = native ] && ! unshare -n true 2>/dev/null; then workers=1; fi
export RAVKIT_BUILD="$root/build/windows-test"
# Only the scenarios marked as timing checks are run once more when they fail (conftest.py); each
# rerun is listed in the summary, and the slowest scenarios are named after it.
pytest=(/usr/bin/python3 -m pytest -p no:cacheprovider -q -rfER --durations=15 "$root/tests/e2e")
[ "$workers" -gt 1 ] && pytest+=(-n "$workers" --dist load)
pytest+=("$@")

e2e_log="$root/build/e2e.log"
end_to_end() {
  if [ "$mode" = native ]; then
    "${pytest[@]}"
    return
  fi
  # The image build started above holds the image lock: this run waits for it and then finds the
  # image (or, had it failed, tries once more and says why).
  "$root/scripts/guest.sh" run -- "${pytest[@]}"
}
echo "== end-to-end under Wine ($mode, $workers worker(s)): started, its output follows at the end"
end_to_end >"$e2e_log" 2>&1 &
e2e_pid=$!
# Whatever ends this script ends the scenarios too (the guest's emulator is a grandchild).
kill_tree() {
  local child
  for child in $(pgrep -P "$1" || true); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
trap 'kill_tree $e2e_pid' EXIT

echo "== unit tests"
"$root/scripts/build.sh" native
ctest --test-dir build/native --output-on-failure -j 2

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
"$root/scripts/build.sh" sanitize
ctest --test-dir build/native-sanitize --output-on-failure -j 2

if [ -x "$root/scripts/fuzz.sh" ]; then
  echo "== fuzz targets, short pass"
  "$root/scripts/fuzz.sh" short
fi

echo "== the exes as Windows reads them: headers, imports, version, manifest, signatures"
"$root/scripts/build.sh" windows
RAVKIT_EXE_BUILDS="$root/build/windows-test:$root/build/windows" \
  /usr/bin/python3 -m pytest -p no:cacheprovider -q "$root/tests/exe"

echo "== end-to-end under Wine ($mode): waiting for it to end"
set +e
wait "$e2e_pid"
e2e_rc=$?
set -e
trap - EXIT
cat "$e2e_log"
exit "$e2e_rc"

#!/usr/bin/env bash
# Sets up, builds and runs every test: native unit tests (plain and under sanitizers), the built
# exes read as Windows reads them (tests/exe: the test and the release build), then the real exes
# under Wine against the stand-in game and a local HTTP server. Where this host cannot run 32-bit
# code (scripts/wine-mode.sh; RAVKIT_WINE=native|guest forces a way), the end-to-end
# scenarios run in the emulated guest (scripts/guest.sh), the same scenarios with the same harness.
# Arguments go to pytest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"
mode=$("$root/scripts/wine-mode.sh")

if [ "$mode" = guest ]; then
  # The guest image is built (or found in the cache) while the host runs the unit tests.
  mkdir -p build
  "$root/scripts/guest.sh" image >build/guest-image.log 2>&1 &
  image_pid=$!
fi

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

"$root/scripts/build.sh" test-windows
echo "== the exes as Windows reads them: headers, imports, version, manifest, signatures"
"$root/scripts/build.sh" windows
RAVKIT_EXE_BUILDS="$root/build/windows-test:$root/build/windows" \
  /usr/bin/python3 -m pytest -p no:cacheprovider -q "$root/tests/exe"

echo "== end-to-end under Wine ($mode)"
export RAVKIT_BUILD="$root/build/windows-test"
# Only the scenarios marked as timing checks are run once more when they fail (conftest.py); each
# rerun is listed in the summary, and the slowest scenarios are named after it.
pytest=(/usr/bin/python3 -m pytest -p no:cacheprovider -q -rfER --durations=15 "$root/tests/e2e" "$@")
if [ "$mode" = native ]; then
  exec "${pytest[@]}"
fi

if ! wait "$image_pid"; then
  cat build/guest-image.log >&2
  echo "the guest image could not be built" >&2
  exit 1
fi
cat build/guest-image.log
exec "$root/scripts/guest.sh" run -- "${pytest[@]}"

#!/usr/bin/env bash
# Sets up, builds and runs every test: native unit tests (plain and under sanitizers), then the
# real exes under Wine against the stand-in game and a local HTTP server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"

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

echo "== end-to-end under Wine"
"$root/scripts/build.sh" test-windows
export RAVKIT_BUILD="$root/build/windows-test"
/usr/bin/python3 -m pytest -p no:cacheprovider -q "$root/tests/e2e" "$@"

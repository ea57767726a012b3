#!/usr/bin/env bash
# Runs every libFuzzer target (the tests of the label "fuzz" in build/fuzz) for a fixed number of
# runs and prints the figures.
#   scripts/fuzz.sh short   a quick pass (CI)
#   scripts/fuzz.sh long    at least 1,000,000 runs per target
#   scripts/fuzz.sh N       N runs per target
# Seeds come from tests/fuzz/corpus/<target>; new inputs go to build/fuzz/corpus (never the repo).
# A crash fails the script with the reproducer's path; make it a unit test and fix the code.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
case "${1:-short}" in
  short) runs=50000 ;;
  long) runs=1000000 ;;
  *) runs=$1 ;;
esac

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2 >/dev/null
rm -f build/fuzz/*.figures
status=0
RAVKIT_FUZZ_RUNS=$runs ctest --preset fuzz >build/fuzz/ctest.log 2>&1 || status=$?
shopt -s nullglob
figures=(build/fuzz/*.figures)
[ ${#figures[@]} -gt 0 ] && cat "${figures[@]}"
[ "$status" -eq 0 ] || tail -n 20 build/fuzz/ctest.log
exit "$status"

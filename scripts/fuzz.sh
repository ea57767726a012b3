#!/usr/bin/env bash
# Runs every libFuzzer target (the tests of the label "fuzz" in build/fuzz) for a fixed number of
# runs and prints the figures.
#   scripts/fuzz.sh short   a quick pass (CI)
#   scripts/fuzz.sh long    10,000,000 runs per target (hours for the slowest; run it in the
#                           background)
#   scripts/fuzz.sh N       N runs per target
# Target names after the first argument run only those: scripts/fuzz.sh long http_headers archive
# Seeds come from tests/fuzz/corpus/<target>; new inputs go to build/fuzz/corpus (never the repo).
# A crash fails the script with the reproducer's path; make it a unit test and fix the code.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
case "${1:-short}" in
  short) runs=50000 ;;
  long) runs=10000000 ;;
  *) runs=$1 ;;
esac
shift || true
only=()
if [ $# -gt 0 ]; then only=(-R "^fuzz_($(IFS='|'; echo "$*"))\$"); fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2 >/dev/null
rm -f build/fuzz/*.figures
status=0
RAVKIT_FUZZ_RUNS=$runs ctest --preset fuzz "${only[@]}" >build/fuzz/ctest.log 2>&1 || status=$?
shopt -s nullglob
figures=(build/fuzz/*.figures)
[ ${#figures[@]} -gt 0 ] && cat "${figures[@]}"
[ "$status" -eq 0 ] || tail -n 20 build/fuzz/ctest.log
exit "$status"

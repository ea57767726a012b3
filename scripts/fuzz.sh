#!/usr/bin/env bash
# Runs every libFuzzer target for a fixed number of runs and prints the figures.
#   scripts/fuzz.sh short   a quick pass (CI)
#   scripts/fuzz.sh long    at least 1,000,000 runs per target
#   scripts/fuzz.sh N       N runs per target
# Seeds come from tests/fuzz/corpus/<target>; new inputs go to build/fuzz/corpus (never the repo).
# A crash stops the script with the reproducer's path; make it a unit test and fix the code.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
case "${1:-short}" in
  short) runs=50000 ;;
  long) runs=1000000 ;;
  *) runs=$1 ;;
esac

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRAVKIT_FUZZ=ON -DRAVKIT_BUILD_TESTS=OFF >/dev/null
cmake --build build/fuzz -j 2 >/dev/null

status=0
for target in manifest command_line zip_entry_path version_number decimal_text; do
  work="build/fuzz/corpus/$target"
  crashes="build/fuzz/crashes/$target"
  mkdir -p "$work" "$crashes"
  start=$(date +%s.%N)
  if build/fuzz/tests/fuzz/fuzz_$target -runs="$runs" -max_len=4096 -artifact_prefix="$crashes/" \
      -print_final_stats=1 "$work" "tests/fuzz/corpus/$target" >"build/fuzz/$target.log" 2>&1; then
    result=ok
  else
    result="CRASH (see build/fuzz/$target.log and $crashes)"
    status=1
  fi
  end=$(date +%s.%N)
  execs=$(grep -m1 'stat::number_of_executed_units' "build/fuzz/$target.log" | awk '{print $2}')
  printf '%-16s runs=%-9s seconds=%-7.1f corpus=%-5s %s\n' "$target" "${execs:-?}" \
    "$(awk -v a="$start" -v b="$end" 'BEGIN{print b-a}')" "$(ls "$work" | wc -l)" "$result"
done
exit $status

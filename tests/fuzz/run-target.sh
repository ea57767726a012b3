#!/usr/bin/env bash
# Runs one libFuzzer target RAVKIT_FUZZ_RUNS times (50,000 when unset) and writes its figures line
# to OUT/NAME.figures. New inputs go to OUT/corpus/NAME, never to the seeds; a crash leaves its
# reproducer in OUT/crashes/NAME and fails.
#   run-target.sh EXE NAME SEEDS OUT
set -uo pipefail
exe=$1 name=$2 seeds=$3 out=$4
runs=${RAVKIT_FUZZ_RUNS:-50000}
work="$out/corpus/$name"
crashes="$out/crashes/$name"
log="$out/$name.log"
mkdir -p "$work" "$crashes"
start=$(date +%s.%N)
"$exe" -runs="$runs" -max_len=4096 -artifact_prefix="$crashes/" -print_final_stats=1 "$work" "$seeds" >"$log" 2>&1
status=$?
end=$(date +%s.%N)
result=ok
[ "$status" -eq 0 ] || result="CRASH (see $log and $crashes)"
execs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
corpus=$(find "$work" -type f | wc -l)
printf '%-16s runs=%-9s seconds=%-7.1f corpus=%-5s %s\n' "$name" "${execs:-?}" \
  "$(awk -v a="$start" -v b="$end" 'BEGIN{print b-a}')" "$corpus" "$result" | tee "$out/$name.figures"
exit "$status"

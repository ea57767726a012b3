#!/usr/bin/env bash
# Ravkit's benchmark: sizes, start-up time, idle CPU, lock write jitter and the Updater's download
# and install figures, as medians and ratios from one run, printed as a markdown table.
#   scripts/bench.sh                                  # builds build/windows-test, about 10 minutes
#   RAVKIT_BUILD=build/<yours> scripts/bench.sh --updater-size-mb 50
# Options go to bench/run.py (--starts, --idle, --jitter, --updater-size-mb, --updater-runs,
# --release build/windows to measure the release build's exes).
# Where this host cannot run 32-bit code it runs in the emulated guest (scripts/guest.sh) and says
# so beside its figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source "$root/scripts/test-build.sh" >/dev/null
exec "$root/scripts/with-wine.sh" /usr/bin/python3 "$root/bench/run.py" "$@"

#!/usr/bin/env bash
# The soak scenario (not part of the default run): Ravkit holding both locks with both patches on
# while the stand-in game is killed and started again at random moments.
#   scripts/soak.sh                                            # about 15 minutes, 30 restarts
#   RAVKIT_SOAK_SECONDS=150 RAVKIT_SOAK_RESTARTS=5 scripts/soak.sh   # a short version
# Other settings: RAVKIT_SOAK_SEED (the random moments), RAVKIT_BUILD (a Windows build with
# -DRAVKIT_BUILD_E2E=ON to use instead of building build/windows-test), RAVKIT_E2E_PREFIX.
# The summary is printed and written to <build>/soak/summary.json and summary.md.
# Where this host cannot run 32-bit code it runs in the emulated guest (scripts/guest.sh) and says
# so beside its figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source "$root/scripts/test-build.sh"
exec "$root/scripts/with-wine.sh" /usr/bin/python3 -m pytest -p no:cacheprovider -q -s "$root/tests/e2e/soak_scenario.py" "$@"

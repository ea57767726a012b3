#!/usr/bin/env bash
# Runs a command where this host's Windows programs run (scripts/wine-mode.sh tells which way):
# here under Wine, or, on a host that runs no 32-bit code, inside the emulated guest
# (scripts/guest.sh run), with the checkout and every RAVKIT_* variable shared. Returns its code.
#   scripts/with-wine.sh COMMAND [ARGS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$("$root/scripts/wine-mode.sh")" = guest ]; then
  exec "$root/scripts/guest.sh" run -- "$@"
fi
exec "$@"

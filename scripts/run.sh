#!/usr/bin/env bash
# Sets up, builds and runs Ravkit in a window under Wine beside the stand-in game.
# With a display, it runs until Ravkit's window is closed. Without one it uses Xvfb, lets the
# tool attach, saves a screenshot to build/run/ravkit.png and stops.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" windows

headless=0
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then headless=1; fi
# shellcheck source=wine-env.sh
source "$root/scripts/wine-env.sh" "$root/build/run/wineprefix"
ravkit_display
ravkit_prefix
ravkit_desktop
# A Ravkit left running in this prefix would make the new one a second instance.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true

run="$root/build/run"
mkdir -p "$run/game"
cp build/windows/bin/Ravkit.exe "$run/"
[ -f build/windows/standin/Game.exe ] && cp build/windows/standin/Game.exe "$run/game/"

trap ravkit_stop EXIT

# The prefix's default desktop is a virtual one: the windows get their frames without a window
# manager.
if [ -f "$run/game/Game.exe" ]; then
  (cd "$run/game" && wine Game.exe >/dev/null 2>&1 &)
  sleep 2
fi
cd "$run"
if [ "$headless" -eq 1 ]; then
  wine Ravkit.exe >/dev/null 2>&1 &
  sleep 6
  import -display "$DISPLAY" -window root "$run/ravkit.png"
  echo "screenshot: build/run/ravkit.png"
else
  wine Ravkit.exe >/dev/null 2>&1
fi

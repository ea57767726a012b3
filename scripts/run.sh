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
source "$root/scripts/wine-env.sh"
ravkit_display
ravkit_prefix

run="$root/build/run"
mkdir -p "$run/game"
cp build/windows/bin/Ravkit.exe "$run/"
[ -f build/windows/standin/Game.exe ] && cp build/windows/standin/Game.exe "$run/game/"

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "${RAVKIT_XVFB_PID:-}" ] && kill "$RAVKIT_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

# A virtual desktop gives the windows their frames without a window manager.
wine explorer /desktop=ravkit,1024x768 >/dev/null 2>&1 &
sleep 1
if [ -f "$run/game/Game.exe" ]; then
  (cd "$run/game" && wine Game.exe >/dev/null 2>&1 &)
  sleep 2
fi
cd "$run"
if [ "$headless" -eq 1 ]; then
  wine Ravkit.exe >/dev/null 2>&1 &
  sleep 6
  import -window root "$run/ravkit.png"
  echo "screenshot: build/run/ravkit.png"
else
  wine Ravkit.exe >/dev/null 2>&1
fi

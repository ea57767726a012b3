#!/usr/bin/env bash
# Sets up, builds and runs Ravkit in a window under Wine beside the stand-in game.
# With a display, it runs until Ravkit's window is closed. Without one it uses Xvfb, waits for the
# windows, takes the screenshot once Ravkit has drawn itself (build/run/ravkit.png) and stops.
# Where this host cannot run 32-bit code (scripts/wine-mode.sh), both run in the emulated guest
# (scripts/guest.sh): headless, the screenshot comes back through the share; with a display, the
# guest's screen is shown here in a VNC viewer (port RAVKIT_RUN_VNC_PORT, default 15900, on
# 127.0.0.1 only) until Ravkit's window is closed.
#   scripts/run.sh --no-build   runs what build/windows holds (the guest runs the script this way)
# RAVKIT_RUN_BUILD names another Windows build to run (a folder of the checkout), and
# RAVKIT_RUN_RELEASE a release folder served beside it on 127.0.0.1:RAVKIT_RUN_PORT as its update
# host (tools/publisher/try.sh sets the three).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ "${1:-}" != --no-build ]; then
  "$root/scripts/setup.sh"
  "$root/scripts/build.sh" windows
fi

headless=0
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then headless=1; fi

if [ "$("$root/scripts/wine-mode.sh")" = guest ]; then
  if [ "$headless" -eq 1 ]; then
    exec "$root/scripts/guest.sh" run -- scripts/run.sh --no-build
  fi
  port=${RAVKIT_RUN_VNC_PORT:-15900}
  "$root/scripts/setup.sh" --viewer >/dev/null
  RAVKIT_RUN_VNC=1 "$root/scripts/guest.sh" run --forward "$port:5900" -- scripts/run.sh --no-build &
  guest=$!
  # qemu takes the port at once; the guest's screen is up when the VNC server greets ("RFB ...").
  until [ "$(timeout 5 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port && head -c 3 <&3" 2>/dev/null)" = RFB ]; do
    kill -0 "$guest" 2>/dev/null || { wait "$guest"; exit; }
    sleep 2
  done
  # The viewer ends when Ravkit's window is closed and the guest powers off.
  xtigervncviewer -SecurityTypes None -ReconnectOnError=0 -AlertOnFatalError=0 "127.0.0.1::$port" >/dev/null 2>&1 || true
  wait "$guest"
  exit
fi

# Inside the emulated guest everything takes about three to four times as long.
scale=1
[ "${RAVKIT_EMULATED:-0}" = 1 ] && scale=4

# shellcheck source=wine-env.sh
source "$root/scripts/wine-env.sh" "${RAVKIT_E2E_PREFIX:-$root/build/run/wineprefix}"
if [ "${RAVKIT_RUN_VNC:-0}" = 1 ]; then
  # In the guest, shown on the host: the guest's screen is served on its port 5900, reachable only
  # through the port the host forwards.
  unset DISPLAY
  headless=0
  modprobe virtio_net 2>/dev/null || true
  ip addr add 10.0.2.15/24 dev eth0 && ip link set eth0 up
  ravkit_display
  x11vnc -display "$DISPLAY" -forever -shared -nopw -quiet -rfbport 5900 >/dev/null 2>&1 &
fi
ravkit_display
ravkit_prefix
ravkit_desktop
# A Ravkit left running in this prefix would make the new one a second instance.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true

run="$root/build/run"
from=${RAVKIT_RUN_BUILD:-build/windows}
rm -rf "$run/program"
mkdir -p "$run/game" "$run/program"
cp "$from/bin/Ravkit.exe" "$run/program/"
[ -f "$from/standin/Game.exe" ] && cp "$from/standin/Game.exe" "$run/game/"

trap ravkit_stop EXIT

# Waits until a top-level window of that title and program shows in the virtual desktop: Wine
# gives each one an X window of its own, named after it.
wait_for_window() {
  local title=$1 program=$2 tries=$((60 * scale))
  until xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\": (\"$program\""; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || { echo "no window \"$title\" of $program came up" >&2; return 1; }
    sleep 1
  done
}

# Takes the screenshot once two pictures in a row are the same: the window has drawn itself.
settled_screenshot() {
  local out=$1 previous="" current tries=40
  while [ "$tries" -gt 0 ]; do
    import -display "$DISPLAY" -window root "$out"
    current=$(md5sum <"$out")
    [ "$current" = "$previous" ] && return 0
    previous=$current
    tries=$((tries - 1))
    sleep 0.5
  done
  echo "the picture was still changing after 20 s: the screenshot is the last one taken" >&2
}

# The prefix's default desktop is a virtual one: the windows get their frames without a window
# manager.
if [ -f "$run/game/Game.exe" ]; then
  (cd "$run/game" && wine Game.exe >/dev/null 2>&1 &)
  wait_for_window "Game stand-in" game.exe
fi
if [ -n "${RAVKIT_RUN_RELEASE:-}" ]; then
  python3 "$root/tools/publisher/serve_release.py" "$RAVKIT_RUN_RELEASE" "${RAVKIT_RUN_PORT:?}" &
  served=$!
  trap 'kill "$served" 2>/dev/null; ravkit_stop' EXIT
fi
cd "$run/program"
if [ "$headless" -eq 1 ]; then
  wine Ravkit.exe >/dev/null 2>&1 &
  wait_for_window Ravkit ravkit.exe
  settled_screenshot "$run/ravkit.png"
  echo "screenshot: build/run/ravkit.png"
else
  wine Ravkit.exe >/dev/null 2>&1
fi

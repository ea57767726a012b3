# Sourced by the scripts: a Wine prefix in the build folder with code page 936, and a display.
# Usage: source scripts/wine-env.sh [prefix-dir]
#   ravkit_display   an Xvfb display of our own unless DISPLAY already works (pid: RAVKIT_XVFB_PID)
#   ravkit_prefix    creates the prefix once
#   ravkit_desktop   makes the prefix's default desktop a 1024x768 virtual desktop (window frames,
#                    a fixed screen size) and turns the crash dialog off; once per prefix
#   ravkit_stop      ends every process of the prefix and our Xvfb
# The end-to-end harness (tests/e2e/harness/wine.py) sets up the same by itself.
ravkit_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${1:-${WINEPREFIX:-$ravkit_root/build/wineprefix}}
export WINEARCH=win32
export WINEDEBUG=-all
# With the generated zh_CN.UTF-8 locale the ANSI code page is 936 and Chinese arguments arrive intact.
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Starts Xvfb on a free display when there is none. Its pid goes to RAVKIT_XVFB_PID.
ravkit_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local fifo n
  fifo=$(mktemp -u) && mkfifo "$fifo" || return 1
  # -displayfd: Xvfb picks a free display number itself and writes it to us.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  RAVKIT_XVFB_PID=$!
  read -r -t 20 n <"$fifo"
  rm -f "$fifo"
  if [ -z "$n" ]; then
    echo "no display could be started" >&2
    return 1
  fi
  export DISPLAY=":$n"
}

# Creates the prefix once; the first wineboot's output goes to /dev/null so that Wine's
# background services do not hold a caller's pipe open.
ravkit_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 </dev/null
    wineserver -w
  fi
}

ravkit_desktop() {
  [ -f "$WINEPREFIX/.ravkit-desktop" ] && return 0
  local reg
  reg=$(mktemp --suffix=.reg)
  printf '%s\r\n' 'REGEDIT4' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Explorer]' '"Desktop"="Default"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' '"Default"="1024x768"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\WineDbg]' '"ShowCrashDialog"=dword:00000000' >"$reg"
  wine regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1 </dev/null
  rm -f "$reg"
  touch "$WINEPREFIX/.ravkit-desktop"
}

ravkit_stop() {
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  if [ -n "${RAVKIT_XVFB_PID:-}" ]; then
    kill "$RAVKIT_XVFB_PID" 2>/dev/null
    unset RAVKIT_XVFB_PID
  fi
}

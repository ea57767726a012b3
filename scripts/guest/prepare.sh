#!/bin/sh
# Runs inside the guest on its first boot: creates the Wine prefix the programs run in, with the
# zh_CN.UTF-8 locale (ANSI code page 936), and reports to the share when it is done.
set -e
export WINEPREFIX=/opt/ravkit/wineprefix WINEARCH=win32 WINEDEBUG=-all
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p /opt/ravkit
Xvfb :9 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:9
sleep 2
wineboot -i >/dev/null 2>&1 </dev/null
wineserver -w
kill "$xvfb" 2>/dev/null || true
if grep -q '"ACP"="936"' "$WINEPREFIX/system.reg"; then
  echo "prefix ready: code page 936"
  touch /mnt/share/prepared
else
  echo "prefix made, but its code page is not 936"
fi

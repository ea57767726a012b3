#!/usr/bin/env bash
# Installs everything Ravkit needs on Debian 12, as root. Safe to run again: every step checks first.
# Where this host runs 32-bit code (scripts/wine-mode.sh), Wine is installed here; where it cannot,
# qemu and debootstrap are installed instead and the Windows programs run in the guest
# (scripts/guest.sh), whose image is built when it is first needed.
#   scripts/setup.sh            what the build, the tests and the run command need
#   scripts/setup.sh --viewer   also a VNC viewer (the run command shows the guest's screen in it)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
third="$root/build/third_party"
mode=$("$root/scripts/wine-mode.sh")

need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup.sh must run as root (it installs Debian packages)" >&2
    exit 1
  fi
}

packages=(
  g++-mingw-w64-i686 mingw-w64-i686-dev
  xvfb xauth x11-utils locales fonts-wqy-microhei imagemagick iproute2
  cmake ninja-build g++ make pkg-config libgtest-dev
  zlib1g-dev libminizip-dev libz-mingw-w64-dev libpugixml-dev libssl-dev
  python3 python3-pytest python3-pytest-rerunfailures python3-pytest-xdist python3-pefile openssl osslsigncode dpkg-dev curl unzip zip
  clang libclang-rt-14-dev
)
[ "${1:-}" = --viewer ] && packages+=(tigervnc-viewer)
if [ "$mode" = native ]; then
  packages+=(wine wine32:i386)
else
  packages+=(qemu-system-x86 qemu-utils debootstrap e2fsprogs)
fi

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

add_sources() {
  # Source packages come from the main suite only; the security suite serves none.
  local f=/etc/apt/sources.list.d/ravkit-src.sources
  if [ ! -f "$f" ]; then
    cat >"$f" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    echo updated-sources
  fi
}

install_packages() {
  local changed=""
  if [ "$mode" = native ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    changed=1
  fi
  [ -n "$(add_sources)" ] && changed=1
  local miss
  miss=$(missing_packages)
  if [ -n "$miss" ] || [ -n "$changed" ] || ! compgen -G "/var/lib/apt/lists/*_Sources*" >/dev/null; then
    apt-get update -o Acquire::Retries=3
  fi
  miss=$(missing_packages)
  if [ -n "$miss" ]; then
    # shellcheck disable=SC2086
    apt-get install -y --no-install-recommends -o Acquire::Retries=3 $miss
  fi
}

# zh_CN.UTF-8 gives Wine's programs code page 936; zh_TW 950, ja_JP 932 and en_US 1252 are the
# other systems the scenarios start them on.
setup_locale() {
  local want=(zh_CN zh_TW ja_JP en_US) missing=0 l
  for l in "${want[@]}"; do
    locale -a 2>/dev/null | grep -qi "^$l.utf8$" || missing=1
  done
  [ "$missing" -eq 0 ] && return 0
  for l in "${want[@]}"; do
    sed -i "s/^# *$l.UTF-8 UTF-8/$l.UTF-8 UTF-8/" /etc/locale.gen
    grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen || echo "$l.UTF-8 UTF-8" >>/etc/locale.gen
  done
  locale-gen
}

# Debian ships no mingw build of minizip or pugixml: take Debian's own sources and let the
# build compile the pieces we need for i686.
fetch_sources() {
  mkdir -p "$third"
  cd "$third"
  if [ ! -f zlib/contrib/minizip/unzip.c ]; then
    rm -rf zlib zlib-*
    apt-get source --download-only zlib >/dev/null 2>&1 || { apt-get update -o Acquire::Retries=3; apt-get source --download-only zlib; }
    dpkg-source -x --no-check zlib_*.dsc zlib-src >/dev/null
    mv zlib-src zlib
  fi
  if [ ! -f pugixml/src/pugixml.cpp ]; then
    rm -rf pugixml pugixml-*
    apt-get source --download-only pugixml >/dev/null 2>&1 || { apt-get update -o Acquire::Retries=3; apt-get source --download-only pugixml; }
    dpkg-source -x --no-check pugixml_*.dsc pugixml-src >/dev/null
    mv pugixml-src pugixml
  fi
}

need_root
install_packages
setup_locale
fetch_sources
echo "setup: done (Windows programs run: $mode)"

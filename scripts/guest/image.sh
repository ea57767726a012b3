#!/usr/bin/env bash
# Builds the guest in which the Windows programs run on hosts whose kernel runs 64-bit code only:
# a Debian 12 tree (debootstrap, Debian's packages only) with wine32, Xvfb, the CJK font, the
# zh_CN.UTF-8 locale (and the locales of other systems), python3 with pytest and the tools the scenarios call, made into an ext4 disk
# image with its kernel and a small initrd, then booted once to create a Wine prefix with code page
# 936 inside it.
#
# The result is cached outside the checkout, keyed by the recipe (this script, the guest's init and
# prepare script): a second run finds it at once, a changed recipe builds a new one and removes the
# old. Prints the cache folder on its last line.
#   RAVKIT_GUEST_CACHE   where images are kept (default /var/cache/ravkit-guest, or
#                        $XDG_CACHE_HOME/ravkit-guest when not root)
#   RAVKIT_GUEST_MIRROR  the Debian mirror (default http://deb.debian.org/debian)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
mirror=${RAVKIT_GUEST_MIRROR:-http://deb.debian.org/debian}
if [ "$(id -u)" -eq 0 ]; then
  cache=${RAVKIT_GUEST_CACHE:-/var/cache/ravkit-guest}
else
  cache=${RAVKIT_GUEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ravkit-guest}
fi

# What the scenarios, the run command, the soak and the bench use inside the guest.
packages=(
  linux-image-amd64 kmod iproute2 procps psmisc
  wine wine32:i386
  xvfb xauth x11-utils x11vnc libx11-6 libxtst6 locales fonts-wqy-microhei imagemagick
  python3 python3-pytest python3-pytest-rerunfailures python3-pytest-xdist python3-pefile openssl curl unzip zip ca-certificates
)

key=$( { cat "$here/image.sh" "$here/init" "$here/prepare.sh"; echo "$mirror"; } | sha256sum | cut -c1-16)
dir="$cache/$key"
if [ -f "$dir/ready" ]; then
  echo "$dir"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "building the guest image needs root (debootstrap, chroot)" >&2
  exit 1
fi
for tool in debootstrap mkfs.ext4 qemu-system-x86_64; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

mkdir -p "$cache"
work=$(mktemp -d "$cache/build.XXXXXX")
tree="$work/tree"
mounted=()
cleanup() {
  local m
  for ((i=${#mounted[@]}-1; i>=0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

log() { printf '[guest image %s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }
start=$(date +%s)

log "debootstrap bookworm (minbase) from $mirror"
debootstrap --variant=minbase bookworm "$tree" "$mirror" >"$work/debootstrap.log" 2>&1 || {
  tail -n 30 "$work/debootstrap.log" >&2
  exit 1
}

for m in proc sys dev dev/pts; do
  case $m in
    proc) mount -t proc proc "$tree/proc" ;;
    sys) mount -t sysfs sys "$tree/sys" ;;
    dev) mount --bind /dev "$tree/dev" ;;
    dev/pts) mount --bind /dev/pts "$tree/dev/pts" ;;
  esac
  mounted+=("$tree/$m")
done
in_tree() { chroot "$tree" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }

# No services start inside the tree while packages are installed.
printf '#!/bin/sh\nexit 101\n' >"$tree/usr/sbin/policy-rc.d"
chmod +x "$tree/usr/sbin/policy-rc.d"
# The initrd only needs to find the root disk; the share's modules load from the root itself.
mkdir -p "$tree/etc/initramfs-tools/hooks" "$tree/etc/initramfs-tools/conf.d"
echo 'MODULES=list' >"$tree/etc/initramfs-tools/conf.d/ravkit.conf"
cat >"$tree/etc/initramfs-tools/hooks/ravkit" <<'HOOK'
#!/bin/sh
[ "$1" = prereqs ] && exit 0
. /usr/share/initramfs-tools/hook-functions
for m in virtio_pci virtio_blk ext4; do force_load "$m"; done
HOOK
chmod +x "$tree/etc/initramfs-tools/hooks/ravkit"

log "packages: ${packages[*]}"
in_tree dpkg --add-architecture i386
in_tree apt-get update -o Acquire::Retries=3 >"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log" >&2; exit 1; }
in_tree apt-get install -y --no-install-recommends -o Acquire::Retries=3 "${packages[@]}" >>"$work/apt.log" 2>&1 || {
  tail -n 40 "$work/apt.log" >&2
  exit 1
}
in_tree apt-get clean

# zh_CN gives Wine's programs code page 936; the others are the systems a player may have beside it:
# zh_TW 950, ja_JP 932, en_US 1252 (tests/e2e/test_code_pages.py).
log "locales zh_CN, zh_TW, ja_JP, en_US (UTF-8)"
printf '%s UTF-8\n' zh_CN.UTF-8 zh_TW.UTF-8 ja_JP.UTF-8 en_US.UTF-8 >"$tree/etc/locale.gen"
in_tree locale-gen >/dev/null

rm -f "$tree/usr/sbin/policy-rc.d"
echo ravkit-guest >"$tree/etc/hostname"
printf '127.0.0.1 localhost ravkit-guest\n::1 localhost\n' >"$tree/etc/hosts"
install -m 0755 "$here/init" "$tree/sbin/ravkit-init"
install -m 0755 "$here/prepare.sh" "$tree/usr/local/sbin/ravkit-prepare"
rm -rf "$tree/var/lib/apt/lists/"* "$tree/usr/share/doc" "$tree/usr/share/man" "$tree/usr/share/info"

for ((i=${#mounted[@]}-1; i>=0; i--)); do umount "${mounted[$i]}"; done
mounted=()

cp "$(printf '%s\n' "$tree"/boot/vmlinuz-* | sort -V | tail -n 1)" "$work/vmlinuz"
cp "$(printf '%s\n' "$tree"/boot/initrd.img-* | sort -V | tail -n 1)" "$work/initrd.img"

log "disk image"
size_mb=$(( $(du -sm "$tree" | cut -f1) + 3072 ))
mkfs.ext4 -q -L ravkit -E root_owner=0:0 -d "$tree" "$work/root.img" "${size_mb}M"
rm -rf "$tree"

log "first boot: Wine prefix with code page 936"
mkdir -p "$work/share"
"$here/boot.sh" --image "$work" --writable --share "$work/share" --job prepare >"$work/prepare.log" 2>&1 || true
if [ ! -f "$work/share/prepared" ]; then
  tail -n 40 "$work/prepare.log" >&2
  echo "the guest did not prepare its Wine prefix" >&2
  exit 1
fi
rm -rf "$work/share" "$work"/*.log

# Only the newest recipe is kept.
for old in "$cache"/*/; do
  [ -f "$old/ready" ] && [ "${old%/}" != "$dir" ] && rm -rf "$old"
done
touch "$work/ready"
mv "$work" "$dir"
trap - EXIT
log "ready in $(( $(date +%s) - start )) s: $dir"
echo "$dir"

#!/usr/bin/env bash
# Runs a command inside the emulated Debian guest that carries wine32, for hosts whose kernel runs
# 64-bit code only (scripts/wine-mode.sh tells which way this host goes).
#   scripts/guest.sh image                      builds or finds the cached guest image; prints its folder
#   scripts/guest.sh run [--forward H:G] [--disk FILE] [--] COMMAND [ARGS...]
#
# "run" boots the guest once, shares this checkout with it at the same absolute path, and runs
# COMMAND there from the checkout's root as root. Every RAVKIT_* variable of the caller goes with
# it. Inside, Wine runs natively (RAVKIT_WINE=native), RAVKIT_EMULATED=1 tells the scripts that
# their timings come from an emulated machine, and RAVKIT_E2E_PREFIX names the guest's ready Wine
# prefix (code page 936) unless the caller set one. The guest's disk is a snapshot: nothing it writes
# outside the checkout survives. COMMAND's output is printed as it comes and its exit code is
# returned; 125 when the guest ended without reporting one.
#   RAVKIT_GUEST_TIMEOUT  seconds before the guest is stopped (default 5400)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# One image build at a time on this host: a second caller waits and then finds the first's image.
image() { flock "${TMPDIR:-/tmp}/ravkit-guest-image.lock" "$root/scripts/guest/image.sh" | tail -n 1; }

case "${1:-}" in
  image) image; exit 0 ;;
  run) shift ;;
  *) echo "usage: $0 image | run [--forward HOSTPORT:GUESTPORT] [--] COMMAND [ARGS...]" >&2; exit 2 ;;
esac

boot_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --forward) boot_args+=(--forward "$2"); shift 2 ;;
    --disk) boot_args+=(--disk "$2"); shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "guest.sh run: no command" >&2; exit 2; }

dir=$(image)

jobs="$root/build/guest"
mkdir -p "$jobs"
id="job-$$-$(date +%s)"
script="$jobs/$id.sh"
rc_file="$jobs/$id.rc"
rm -f "$rc_file"
{
  echo '#!/bin/bash'
  echo "# written by scripts/guest.sh; run by the guest's init"
  printf 'mkdir -p %q && mount --bind /mnt/share %q || exit 1\n' "$root" "$root"
  printf 'cd %q || exit 1\n' "$root"
  echo 'export RAVKIT_E2E_PREFIX=/opt/ravkit/wineprefix PYTHONDONTWRITEBYTECODE=1'
  echo 'export LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin'
  while IFS= read -r name; do
    [ "$name" = RAVKIT_WINE ] && continue
    printf 'export %s=%q\n' "$name" "${!name}"
  done < <(compgen -e | grep '^RAVKIT_' || true)
  echo 'export RAVKIT_WINE=native RAVKIT_EMULATED=1'
  printf '%q ' "$@"
  echo
  printf 'echo $? >%q\n' "$rc_file"
  echo 'sync'
} >"$script"

echo "== guest: booting (emulated x86_64, $(nproc) cores); running: $*"
start=$(date +%s)
set +e
timeout -k 30 "${RAVKIT_GUEST_TIMEOUT:-5400}" \
  "$root/scripts/guest/boot.sh" --image "$dir" --share "$root" --job "${script#"$root"/}" "${boot_args[@]}"
qemu_rc=$?
set -e
rm -f "$script"
if [ ! -f "$rc_file" ]; then
  echo "== guest: ended after $(( $(date +%s) - start )) s without the command's exit code (qemu: $qemu_rc)" >&2
  exit 125
fi
rc=$(cat "$rc_file")
rm -f "$rc_file"
echo "== guest: done in $(( $(date +%s) - start )) s, exit code $rc"
exit "$rc"

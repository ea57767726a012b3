#!/usr/bin/env bash
# Boots the guest once under qemu-system-x86_64 (software emulation) and runs one job in it.
#   boot.sh --image DIR --share DIR --job JOB [--writable] [--forward HOSTPORT:GUESTPORT] [--disk FILE]
# DIR holds root.img, vmlinuz and initrd.img (scripts/guest/image.sh). The share is seen in the
# guest at /mnt/share; JOB is "prepare" or the path of a bash script inside the share. The disk is
# a throwaway snapshot unless --writable. The guest's console (the job's output) is this script's
# standard output. --forward opens a host port on 127.0.0.1 to a guest port (the guest then has a
# network card, and no way out but that port). --disk adds a raw disk image as /dev/vdb, opened
# without the host's cache (O_DIRECT): what the guest wrote to it is on the host's disk, what it
# had not written yet is lost when the guest stops hard.
#   RAVKIT_GUEST_MEMORY  guest memory in MiB (default 6144)
#   RAVKIT_GUEST_CPUS    virtual processors (default: the host's, at least 2)
set -euo pipefail

image= share= job= writable=0 forwards=() extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --image) image=$2; shift 2 ;;
    --share) share=$2; shift 2 ;;
    --job) job=$2; shift 2 ;;
    --writable) writable=1; shift ;;
    --forward) forwards+=("$2"); shift 2 ;;
    --disk) extra+=(-drive "file=$2,format=raw,if=virtio,cache=none"); shift 2 ;;
    *) echo "boot.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$image" ] && [ -n "$share" ] && [ -n "$job" ] || { echo "boot.sh: --image, --share and --job are needed" >&2; exit 2; }

cpus=${RAVKIT_GUEST_CPUS:-$(nproc)}
[ "$cpus" -ge 2 ] || cpus=2
disk="snapshot=on,cache=unsafe"
[ "$writable" -eq 1 ] && disk="snapshot=off,cache=writeback"

net=(-nic none)
if [ ${#forwards[@]} -gt 0 ]; then
  rules=""
  for f in "${forwards[@]}"; do rules+=",hostfwd=tcp:127.0.0.1:${f%%:*}-:${f##*:}"; done
  # restrict=on: the guest reaches nothing outside; only the forwarded ports reach it.
  net=(-nic "user,model=virtio-net-pci,restrict=on$rules")
fi

# -cpu max without SMAP: with SMAP emulated, every Wine process in the guest is killed.
# Multi-threaded TCG with two processors is almost twice as fast as one thread.
exec qemu-system-x86_64 \
  -machine pc -nodefaults -no-user-config -no-reboot \
  -accel tcg,thread=multi -cpu max,-smap -smp "$cpus" -m "${RAVKIT_GUEST_MEMORY:-6144}" \
  -display none -vga none -serial stdio -monitor none \
  -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
  -append "root=/dev/vda rw rootfstype=ext4 init=/sbin/ravkit-init console=ttyS0 quiet loglevel=3 panic=-1 ravkit.job=$job" \
  -drive "file=$image/root.img,format=raw,if=virtio,$disk" \
  -virtfs "local,path=$share,mount_tag=ravkit,security_model=none" \
  "${extra[@]}" "${net[@]}" </dev/null

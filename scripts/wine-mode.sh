#!/usr/bin/env bash
# Prints how this host runs the Windows programs: "native" (wine32 on this kernel) or "guest" (a
# Debian guest under qemu-system-x86_64 with wine32 inside, for kernels that run 64-bit code only).
# RAVKIT_WINE=native|guest forces a way; unset or "auto", the host is tried: a 32-bit x86 program of
# a few bytes is started, and if the kernel refuses it (IA-32 emulation off: "Exec format error"),
# nothing 32-bit runs here and the guest is the way.
set -euo pipefail

case "${RAVKIT_WINE:-auto}" in
  native|guest) echo "$RAVKIT_WINE"; exit 0 ;;
  auto|"") ;;
  *) echo "RAVKIT_WINE must be native, guest or auto (not '$RAVKIT_WINE')" >&2; exit 2 ;;
esac

# A static i386 ELF program: one loadable segment whose code is
#   xor ebx, ebx / mov eax, 1 / int 0x80      (exit(0))
elf=$(mktemp)
trap 'rm -f "$elf"' EXIT
{
  # ELF header: 32-bit, little-endian, executable, machine 3 (i386), entry 0x08048054
  printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  printf '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'
  # program header: PT_LOAD of the whole file at 0x08048000, read + execute
  printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'
  printf '\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'
  printf '\x31\xdb\xb8\x01\x00\x00\x00\xcd\x80'
} >"$elf"
chmod +x "$elf"
if "$elf" 2>/dev/null; then echo native; else echo guest; fi

#!/usr/bin/env bash
# Makes a publisher key pair (ECDSA P-256) in the given folder: private.pem, encrypted under a
# passphrase (AES-256; asked on the terminal, or read as tools/publisher/passphrase.sh says), and
# public.pem. Keep private.pem away from the repository, and the next key's offline
# (docs/update-path.md); build with -DRAVKIT_UPDATE_PUBKEY=<folder>/public.pem.
# An existing private.pem is never replaced: losing it means no update can be signed for the
# programs already built with its public key.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/passphrase.sh"
dir=${1:?usage: make-keys.sh FOLDER}
if [ -e "$dir/private.pem" ]; then
  echo "make-keys.sh: $dir/private.pem exists; not replacing it" >&2
  exit 1
fi
read_passphrase make-keys.sh confirm
mkdir -p "$dir"
umask 077
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Made in a folder of its own first: a failure leaves no half key pair behind.
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -aes-256-cbc -pass env:RAVKIT_KEY_PASSPHRASE \
  -out "$work/private.pem" 2>/dev/null
openssl pkey -in "$work/private.pem" -passin env:RAVKIT_KEY_PASSPHRASE -pubout -out "$work/public.pem" 2>/dev/null
chmod 644 "$work/public.pem"
mv "$work/public.pem" "$dir/public.pem"
mv "$work/private.pem" "$dir/private.pem"
echo "$dir/public.pem"

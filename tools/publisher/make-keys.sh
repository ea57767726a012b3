#!/usr/bin/env bash
# Makes a publisher key pair (ECDSA P-256) in the given folder: private.pem, encrypted under a
# passphrase of at least 12 characters (PKCS#8, AES-256, its key derived by 600000 rounds of
# PBKDF2; asked on the terminal, or read as tools/publisher/passphrase.sh says), and public.pem. Keep private.pem away from the repository, and the next key's offline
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
if [ "$(passphrase_characters)" -lt "$passphrase_least" ]; then
  echo "make-keys.sh: the passphrase has $(passphrase_characters) characters; a key's passphrase has at least $passphrase_least characters; nothing written" >&2
  exit 2
fi
mkdir -p "$dir"
umask 077
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Made in a folder of its own first: a failure leaves no half key pair behind. The key in the clear
# goes through a pipe only, to be encrypted with more rounds than genpkey's own 2048.
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 2>/dev/null |
  with_passphrase openssl pkcs8 -topk8 -v2 aes-256-cbc -v2prf hmacWithSHA256 -iter "$key_rounds" -passout fd:3 \
    -out "$work/private.pem" 2>/dev/null
with_passphrase openssl pkey -in "$work/private.pem" -passin fd:3 -pubout -out "$work/public.pem" 2>/dev/null
chmod 644 "$work/public.pem"
mv "$work/public.pem" "$dir/public.pem"
mv "$work/private.pem" "$dir/private.pem"
echo "$dir/public.pem"

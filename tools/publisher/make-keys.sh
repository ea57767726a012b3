#!/usr/bin/env bash
# Makes a publisher key pair (ECDSA P-256) in the given folder: private.pem and public.pem.
# Keep private.pem away from the repository; build with -DRAVKIT_UPDATE_PUBKEY=<folder>/public.pem.
# An existing private.pem is never replaced: losing it means no update can be signed for the
# programs already built with its public key.
set -euo pipefail
dir=${1:?usage: make-keys.sh FOLDER}
if [ -e "$dir/private.pem" ]; then
  echo "make-keys.sh: $dir/private.pem exists; not replacing it" >&2
  exit 1
fi
mkdir -p "$dir"
umask 077
openssl ecparam -name prime256v1 -genkey -noout -out "$dir/private.pem"
openssl ec -in "$dir/private.pem" -pubout -out "$dir/public.pem" 2>/dev/null
chmod 644 "$dir/public.pem"
echo "$dir/public.pem"

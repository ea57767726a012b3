#!/usr/bin/env bash
# Makes a publisher key pair (ECDSA P-256) in the given folder: private.pem and public.pem.
# Keep private.pem away from the repository; build with -DRAVKIT_UPDATE_PUBKEY=<folder>/public.pem.
set -euo pipefail
dir=${1:?usage: make-keys.sh FOLDER}
mkdir -p "$dir"
umask 077
openssl ecparam -name prime256v1 -genkey -noout -out "$dir/private.pem"
openssl ec -in "$dir/private.pem" -pubout -out "$dir/public.pem" 2>/dev/null
echo "$dir/public.pem"

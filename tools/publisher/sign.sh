#!/usr/bin/env bash
# Signs an update archive: writes ARCHIVE.sig (DER ECDSA P-256 over SHA-256) beside it, then
# checks the new signature against the key's public half, as update.exe will.
# Publish the signature at the archive's URL + ".sig".
set -euo pipefail
key=${1:?usage: sign.sh PRIVATE.pem ARCHIVE.zip}
archive=${2:?usage: sign.sh PRIVATE.pem ARCHIVE.zip}
openssl dgst -sha256 -sign "$key" -out "$archive.sig" "$archive"
public=$(mktemp)
trap 'rm -f "$public"' EXIT
openssl ec -in "$key" -pubout -out "$public" 2>/dev/null
openssl dgst -sha256 -verify "$public" -signature "$archive.sig" "$archive" >/dev/null
echo "$archive.sig"

#!/usr/bin/env bash
# Signs an update archive: writes ARCHIVE.sig (DER ECDSA over SHA-256) beside it.
# Publish the signature at the archive's URL + ".sig".
set -euo pipefail
key=${1:?usage: sign.sh PRIVATE.pem ARCHIVE.zip}
archive=${2:?usage: sign.sh PRIVATE.pem ARCHIVE.zip}
openssl dgst -sha256 -sign "$key" -out "$archive.sig" "$archive"
echo "$archive.sig"

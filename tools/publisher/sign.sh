#!/usr/bin/env bash
# Signs a release: writes ARCHIVE.sig beside the archive, holding the release statement (the
# version number and the archive's SHA-256) and the publisher's signature over it (DER ECDSA
# P-256 over SHA-256, hexadecimal), then checks the signature against the key's public half, as
# update.exe will. Publish it at the archive's URL + ".sig".
#   RAVKIT_PUBLISHER_KEY=KEYDIR/private.pem tools/publisher/sign.sh VERSION ARCHIVE
# An encrypted key's passphrase is asked on the terminal or read as tools/publisher/passphrase.sh
# says; a wrong one refuses and writes nothing.
# VERSION is the number the manifest announces (such as 3.3): update.exe installs the archive
# only as a release newer than the program it belongs to, so an old archive cannot be replayed.
# It must be written in the one form that update.exe reads as exactly the number written (see
# src/common/VersionNumber.h): digits, no leading zero before another digit, at most one decimal
# point with digits after it that do not end in 0, at most 15 digits in all.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
source "$here/passphrase.sh"
usage="usage: RAVKIT_PUBLISHER_KEY=PRIVATE.pem $0 VERSION ARCHIVE"
key=${RAVKIT_PUBLISHER_KEY:?$usage}
[ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
version=$1
archive=$2
digits=${version//./}
if ! [[ $version =~ ^(0|[1-9][0-9]*)(\.[0-9]*[1-9])?$ ]] || [ ${#digits} -gt 15 ]; then
  {
    echo "VERSION '$version' is not a release version: update.exe would not read it as the number written."
    echo "Write digits with at most one decimal point, no leading zero, no trailing zero after the"
    echo "point, at most 15 digits in all: 3.3, 3.21, 4 (not 3.30, 3.2.1, 03.3 or 3.)."
    echo "A version after 3.9 is 3.91 or 4, never 3.10 (which reads as 3.1)."
  } >&2
  exit 2
fi
[ -f "$archive" ] || { echo "no archive $archive" >&2; exit 2; }
[ -f "$key" ] || { echo "sign.sh: $key: no such private key" >&2; exit 2; }
passin=()
if key_is_encrypted "$key"; then
  [ -n "${RAVKIT_KEY_PASSPHRASE:-}" ] || read_passphrase sign.sh
  check_passphrase sign.sh "$key"
  passin=(-passin env:RAVKIT_KEY_PASSPHRASE)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'ravkit-release\nversion %s\nsha256 %s\n' "$version" "$(sha256sum "$archive" | cut -c1-64)" >"$work/statement"
openssl dgst -sha256 -sign "$key" "${passin[@]}" -out "$work/signature.der" "$work/statement"
openssl pkey -in "$key" "${passin[@]}" -pubout -out "$work/public.pem" 2>/dev/null
openssl dgst -sha256 -verify "$work/public.pem" -signature "$work/signature.der" "$work/statement" >/dev/null
{
  cat "$work/statement"
  printf 'signature %s\n' "$(od -An -v -tx1 "$work/signature.der" | tr -d ' \n')"
} >"$archive.sig"
echo "$archive.sig"

#!/usr/bin/env bash
# Signs a release: writes ARCHIVE.sig beside the archive, holding the release statement (the
# version number and the archive's SHA-256) and the publisher's signature over it (DER ECDSA
# P-256 over SHA-256, hexadecimal), then checks the signature against the key's public half, as
# update.exe will. Publish it at the archive's URL + ".sig".
#   RAVKIT_PUBLISHER_KEY=KEYDIR/private.pem tools/publisher/sign.sh VERSION ARCHIVE
# VERSION is the number the manifest announces (such as 3.3): update.exe installs the archive
# only as a release newer than the program it belongs to, so an old archive cannot be replayed.
set -euo pipefail
usage="usage: RAVKIT_PUBLISHER_KEY=PRIVATE.pem $0 VERSION ARCHIVE"
key=${RAVKIT_PUBLISHER_KEY:?$usage}
version=${1:?$usage}
archive=${2:?$usage}
if ! [[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]]; then
  echo "VERSION must be a plain number such as 3.3, not '$version'" >&2
  exit 2
fi
[ -f "$archive" ] || { echo "no archive $archive" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'ravkit-release\nversion %s\nsha256 %s\n' "$version" "$(sha256sum "$archive" | cut -c1-64)" >"$work/statement"
openssl dgst -sha256 -sign "$key" -out "$work/signature.der" "$work/statement"
openssl ec -in "$key" -pubout -out "$work/public.pem" 2>/dev/null
openssl dgst -sha256 -verify "$work/public.pem" -signature "$work/signature.der" "$work/statement" >/dev/null
{
  cat "$work/statement"
  printf 'signature %s\n' "$(od -An -v -tx1 "$work/signature.der" | tr -d ' \n')"
} >"$archive.sig"
echo "$archive.sig"

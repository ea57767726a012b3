#!/usr/bin/env bash
# Signs a release: writes ARCHIVE.sig beside the archive, holding the release statement (the
# version number and the archive's SHA-256) and the publisher's signature over it (DER ECDSA
# P-256 over SHA-256, hexadecimal), then checks the signature against the key's public half, as
# update.exe will. Publish it at the archive's URL + ".sig".
#   RAVKIT_PUBLISHER_KEY=KEYDIR/private.pem tools/publisher/sign.sh VERSION ARCHIVE
# The key must be encrypted under a passphrase of at least 12 characters (a key in the clear is
# refused, with the command that encrypts it); the passphrase is asked on the terminal or read as
# tools/publisher/passphrase.sh says, after the archive is hashed, and goes to openssl alone; a
# wrong one refuses and writes nothing.
# VERSION is the number the manifest announces (such as 3.3): update.exe installs the archive
# only as a release newer than the program it belongs to, so an old archive cannot be replayed.
# It must be written in the one form that update.exe reads as exactly the number written (see
# src/common/VersionNumber.h): digits, no leading zero before another digit, at most one decimal
# point with digits after it that do not end in 0, at most 15 digits in all.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: RAVKIT_PUBLISHER_KEY=PRIVATE.pem $0 VERSION ARCHIVE"
key=${RAVKIT_PUBLISHER_KEY:?$usage}
source "$here/passphrase.sh"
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
check_key_encrypted sign.sh "$key"
passphrase_source sign.sh

# The hash of the bytes read on standard input, so that no name is escaped into the line printed
# (sha256sum puts a backslash before the line of a name holding one), and the line checked.
printed=$(sha256sum <"$archive")
if ! [[ $printed =~ ^([0-9a-f]{64})\ \ -$ ]]; then
  echo "sign.sh: $archive: sha256sum printed '$printed', not 64 hexadecimal digits and '  -'; nothing written" >&2
  exit 2
fi
digest=${BASH_REMATCH[1]}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
read_passphrase sign.sh
# Opening the key checks the passphrase and gives the public half the signature is checked with.
if ! with_passphrase openssl pkey -in "$key" -passin fd:3 -pubout -out "$work/public.pem" 2>/dev/null; then
  echo "sign.sh: $key: the passphrase does not open this private key; nothing written" >&2
  exit 2
fi
if [ "$(passphrase_characters)" -lt "$passphrase_least" ]; then
  echo "sign.sh: $key: its passphrase is under $passphrase_least characters; $(encrypt_advice "$key")" >&2
  exit 2
fi
printf 'ravkit-release\nversion %s\nsha256 %s\n' "$version" "$digest" >"$work/statement"
with_passphrase openssl dgst -sha256 -sign "$key" -passin fd:3 -out "$work/signature.der" "$work/statement"
openssl dgst -sha256 -verify "$work/public.pem" -signature "$work/signature.der" "$work/statement" >/dev/null
{
  cat "$work/statement"
  printf 'signature %s\n' "$(od -An -v -tx1 "$work/signature.der" | tr -d ' \n')"
} >"$archive.sig"
echo "$archive.sig"

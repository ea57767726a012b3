#!/usr/bin/env bash
# Makes a throwaway code-signing certificate for the test build in the given folder: a test root
# (ca.pem) that issued a code-signing certificate (signer.pem, key signer.key), and the two packed
# as a publisher would get them, a PKCS#12 file (signer.p12) whose password is in password.txt.
# Only the test build and the tests trust ca.pem; nothing here is ever committed.
set -euo pipefail
dir=${1:?usage: make-throwaway-cert.sh FOLDER}
mkdir -p "$dir"
cd "$dir"
umask 077
rm -f ca.key ca.pem signer.key signer.csr signer.pem signer.p12 password.txt ca.srl
openssl req -x509 -newkey rsa:3072 -nodes -keyout ca.key -out ca.pem -days 3650 -sha256 \
  -subj "/CN=Ravkit throwaway test root" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -new -newkey rsa:3072 -nodes -keyout signer.key -out signer.csr \
  -subj "/CN=Ravkit throwaway test publisher" 2>/dev/null
printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out signer.pem -days 3650 \
  -sha256 -extfile signer.ext 2>/dev/null
openssl rand -hex 16 >password.txt
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -out signer.p12 \
  -passout file:password.txt
rm -f signer.csr signer.ext ca.srl
chmod 644 ca.pem signer.pem
echo "$dir/signer.p12"

#!/usr/bin/env bash
# The build's publisher key setting (cmake/PublisherKey.cmake) against files a publisher may hand
# it: one public key is taken; a file holding a private key (alone, or with the public key after it,
# as `cat private.pem public.pem` makes it), two public keys, or none, is refused with one line that
# names the file and the rule. Throwaway keys, made here.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl ecparam -name prime256v1 -genkey -noout -out "$work/private.pem" 2>/dev/null
openssl ec -in "$work/private.pem" -pubout -out "$work/public.pem" 2>/dev/null
openssl ecparam -name prime256v1 -genkey -noout 2>/dev/null | openssl ec -pubout -out "$work/other.pem" 2>/dev/null
openssl pkey -in "$work/private.pem" -out "$work/pkcs8.pem" 2>/dev/null
cat "$work/private.pem" "$work/public.pem" >"$work/both.pem"
cat "$work/public.pem" "$work/pkcs8.pem" >"$work/public-then-private.pem"
cat "$work/public.pem" "$work/other.pem" >"$work/two.pem"
echo "no key here" >"$work/none.pem"

failures=0
expect() {  # expect FILE ok|REFUSAL
  local out
  out=$(cmake -DRAVKIT_PEM="$work/$1" -P "$root/cmake/PublisherKey.cmake" 2>&1)
  local rc=$?
  if [ "$2" = ok ]; then
    [ $rc -eq 0 ] || { echo "FAIL $1: refused: $out"; failures=$((failures + 1)); }
  elif [ $rc -eq 0 ] || ! grep -qF -- "$work/$1: $2" <<<"$out"; then
    echo "FAIL $1: not refused with \"$2\": $out"; failures=$((failures + 1))
  fi
}
expect public.pem ok
expect both.pem "holds a private key"
expect public-then-private.pem "holds a private key"
expect private.pem "holds a private key"
expect pkcs8.pem "holds a private key"
expect two.pem "holds 2 public key blocks"
expect none.pem "holds 0 public key blocks"
# The current and the next key: two keys are taken; one key as both (the same file, or a copy of it)
# is refused, as a build that lists it twice has no next key to move to.
cp "$work/public.pem" "$work/copy.pem"
expect_pair() {  # expect_pair CURRENT NEXT ok|REFUSAL
  local out
  out=$(cmake -DRAVKIT_PEM="$work/$1" -DRAVKIT_NEXT_PEM="$work/$2" -P "$root/cmake/PublisherKey.cmake" 2>&1)
  local rc=$?
  if [ "$3" = ok ]; then
    [ $rc -eq 0 ] || { echo "FAIL $1 and $2: refused: $out"; failures=$((failures + 1)); }
  # CMake wraps a long message at its spaces: read as one line.
  elif [ $rc -eq 0 ] || ! tr -s ' \n' '  ' <<<"$out" | grep -qF -- "$work/$2: $3"; then
    echo "FAIL $1 and $2: not refused with \"$3\": $out"; failures=$((failures + 1))
  fi
}
expect_pair public.pem other.pem ok
expect_pair public.pem public.pem "the same public key as $work/public.pem"
expect_pair public.pem copy.pem "the same public key as $work/public.pem"
[ "$failures" -eq 0 ] && echo "every key file taken or refused as it must be"
exit "$failures"

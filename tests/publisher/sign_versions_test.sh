#!/usr/bin/env bash
# tools/publisher/sign.sh signs exactly the version texts the table marks "yes" and refuses every
# "no" one with a message that names the form to use. usage: sign_versions_test.sh TABLE
set -euo pipefail
table=${1:?usage: sign_versions_test.sh TABLE}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export RAVKIT_KEY_PASSPHRASE_FILE="$root/tests/publisher/throwaway-passphrase.txt"
"$root/tools/publisher/make-keys.sh" "$work/keys" >/dev/null
printf 'an archive' >"$work/update.zip"
failures=0 cases=0
while IFS= read -r line || [ -n "$line" ]; do
  case $line in ''|'#'*) continue ;; esac
  expected=${line%% *}
  text=${line#* }
  cases=$((cases + 1))
  rm -f "$work/update.zip.sig"
  if RAVKIT_PUBLISHER_KEY="$work/keys/private.pem" "$root/tools/publisher/sign.sh" "$text" "$work/update.zip" \
      >/dev/null 2>"$work/err"; then
    got=yes
    if ! grep -qxF "version $text" "$work/update.zip.sig"; then
      echo "FAIL '$text': signed, but the statement does not state it as written"; failures=$((failures + 1))
    fi
  else
    got=no
    if [ -e "$work/update.zip.sig" ] || ! grep -q "3.3, 3.21, 4" "$work/err"; then
      echo "FAIL '$text': refused without naming the form to use, or left a statement"; failures=$((failures + 1))
    fi
  fi
  if [ "$got" != "$expected" ]; then
    echo "FAIL '${text:0:40}': expected $expected, sign.sh said $got"; failures=$((failures + 1))
  fi
done <"$table"
echo "$cases version texts, $failures failures"
[ "$cases" -ge 30 ] && [ "$failures" -eq 0 ]

# Sourced by the publisher's tools: the passphrase of an encrypted private key. Never taken from the
# command line (which other users of the machine can read); in this order:
#   RAVKIT_KEY_PASSPHRASE_FILE   a file whose first line is the passphrase (unattended use)
#   RAVKIT_KEY_PASSPHRASE        the passphrase itself (unattended use)
#   the terminal                 asked without echo
# read_passphrase TOOL [confirm] sets and exports RAVKIT_KEY_PASSPHRASE, which openssl then reads
# as env:RAVKIT_KEY_PASSPHRASE and the tools this one calls inherit. It refuses with one line when
# there is none.

read_passphrase() {
  local tool=$1 confirm=${2:-} pass="" again=""
  if [ -n "${RAVKIT_KEY_PASSPHRASE_FILE:-}" ]; then
    if [ ! -f "$RAVKIT_KEY_PASSPHRASE_FILE" ] || [ ! -r "$RAVKIT_KEY_PASSPHRASE_FILE" ]; then
      echo "$tool: $RAVKIT_KEY_PASSPHRASE_FILE: the passphrase file (RAVKIT_KEY_PASSPHRASE_FILE) cannot be read" >&2
      exit 2
    fi
    IFS= read -r pass <"$RAVKIT_KEY_PASSPHRASE_FILE" || true
  elif [ -n "${RAVKIT_KEY_PASSPHRASE:-}" ]; then
    pass=$RAVKIT_KEY_PASSPHRASE
  elif { : </dev/tty; } 2>/dev/null; then
    IFS= read -rs -p "passphrase of the private key: " pass </dev/tty
    echo >&2
    if [ -n "$confirm" ]; then
      IFS= read -rs -p "the same passphrase again: " again </dev/tty
      echo >&2
      if [ "$pass" != "$again" ]; then
        echo "$tool: the two passphrases differ; nothing written" >&2
        exit 2
      fi
    fi
  else
    echo "$tool: no passphrase: set RAVKIT_KEY_PASSPHRASE_FILE or RAVKIT_KEY_PASSPHRASE, or run it on a terminal" >&2
    exit 2
  fi
  if [ -z "$pass" ]; then
    echo "$tool: the passphrase is empty; a private key is never kept unencrypted" >&2
    exit 2
  fi
  export RAVKIT_KEY_PASSPHRASE=$pass
}

# Whether a PEM private key file is encrypted (PKCS#8 or the traditional form).
key_is_encrypted() {
  grep -q -e "BEGIN ENCRYPTED PRIVATE KEY" -e "Proc-Type: 4,ENCRYPTED" "$1" 2>/dev/null
}

# Checks that the passphrase opens the key; refuses with one line naming the key otherwise.
check_passphrase() {
  local tool=$1 key=$2
  if ! openssl pkey -in "$key" -passin env:RAVKIT_KEY_PASSPHRASE -noout 2>/dev/null; then
    echo "$tool: $key: the passphrase does not open this private key; nothing written" >&2
    exit 2
  fi
}

# Sourced by the publisher's tools: the passphrase of an encrypted private key, handed to openssl
# alone. It is never taken from the command line (which other users of the machine can read) nor
# from the environment (which every program a tool starts inherits, the build among them); from:
#   RAVKIT_KEY_PASSPHRASE_FILE   a file whose first line is the passphrase (unattended use)
#   the terminal                 asked without echo
# (and RAVKIT_KEY_PASSPHRASE_FD, the descriptor release.sh hands sign.sh the passphrase on).
#
# Sourcing this takes the key's settings out of the environment of whatever the tool starts: they
# stay the tool's own variables. read_passphrase sets the tool's variable `passphrase`, never
# exported; openssl reads it from a pipe on descriptor 3:
#     with_passphrase openssl ... -passin fd:3
# so it is in no environment, on no command line and in no file.

# A key's passphrase has at least this many characters.
passphrase_least=12
# Rounds of PBKDF2 (HMAC-SHA256) a private key is encrypted with (openssl's own default is 2048):
# about 0.35 s of one core each time the key is opened.
key_rounds=600000

export -n RAVKIT_PUBLISHER_KEY RAVKIT_KEY_PASSPHRASE_FILE RAVKIT_KEY_PASSPHRASE_FD 2>/dev/null || true
passphrase=""

# Refuses, before anything is made, a passphrase given in the environment, a passphrase file that
# cannot be read, or no way to get one at all; reads nothing.
passphrase_source() {
  local tool=$1
  if [ -n "${RAVKIT_KEY_PASSPHRASE+set}" ]; then
    echo "$tool: RAVKIT_KEY_PASSPHRASE is set: a passphrase in the environment reaches every program started; name a file holding it in RAVKIT_KEY_PASSPHRASE_FILE, or answer on the terminal" >&2
    exit 2
  fi
  if [ -n "${RAVKIT_KEY_PASSPHRASE_FD:-}" ]; then
    return
  elif [ -n "${RAVKIT_KEY_PASSPHRASE_FILE:-}" ]; then
    if [ ! -f "$RAVKIT_KEY_PASSPHRASE_FILE" ] || [ ! -r "$RAVKIT_KEY_PASSPHRASE_FILE" ]; then
      echo "$tool: $RAVKIT_KEY_PASSPHRASE_FILE: the passphrase file (RAVKIT_KEY_PASSPHRASE_FILE) cannot be read" >&2
      exit 2
    fi
  elif ! { : </dev/tty; } 2>/dev/null; then
    echo "$tool: no passphrase: set RAVKIT_KEY_PASSPHRASE_FILE, or run it on a terminal" >&2
    exit 2
  fi
}

# read_passphrase TOOL [confirm]: sets `passphrase`; refuses with one line when there is none.
read_passphrase() {
  local tool=$1 confirm=${2:-} again="" fd
  passphrase_source "$tool"
  passphrase=""
  if [ -n "${RAVKIT_KEY_PASSPHRASE_FD:-}" ]; then
    fd=$RAVKIT_KEY_PASSPHRASE_FD
    IFS= read -r -u "$fd" passphrase || true
    exec {fd}<&-
    unset RAVKIT_KEY_PASSPHRASE_FD
  elif [ -n "${RAVKIT_KEY_PASSPHRASE_FILE:-}" ]; then
    IFS= read -r passphrase <"$RAVKIT_KEY_PASSPHRASE_FILE" || true
  else
    IFS= read -rs -p "passphrase of the private key: " passphrase </dev/tty
    echo >&2
    if [ -n "$confirm" ]; then
      IFS= read -rs -p "the same passphrase again: " again </dev/tty
      echo >&2
      if [ "$passphrase" != "$again" ]; then
        echo "$tool: the two passphrases differ; nothing written" >&2
        exit 2
      fi
    fi
  fi
}

# Runs a command with the passphrase readable on descriptor 3 (a pipe), for openssl's fd:3.
with_passphrase() {
  "$@" 3< <(printf '%s\n' "$passphrase")
}

# The passphrase's length in characters, whatever the tool's locale.
passphrase_characters() {
  local LC_ALL=C.UTF-8
  echo "${#passphrase}"
}

# How to encrypt a key (again) as make-keys.sh does.
encrypt_advice() {
  echo "encrypt it under a passphrase of at least $passphrase_least characters: openssl pkcs8 -topk8 -v2 aes-256-cbc -iter $key_rounds -in $1 -out encrypted.pem (openssl asks for both passphrases), then keep encrypted.pem in its place"
}

# Whether a PEM private key file is encrypted (PKCS#8 or the traditional form).
# Read by the shell itself: the key's path goes to no program but openssl.
key_is_encrypted() {
  local text
  text=$(<"$1") 2>/dev/null || return 1
  [[ $text == *"BEGIN ENCRYPTED PRIVATE KEY"* || $text == *"Proc-Type: 4,ENCRYPTED"* ]]
}

# Refuses a key in the clear, saying how to encrypt it.
check_key_encrypted() {
  local tool=$1 key=$2
  if ! key_is_encrypted "$key"; then
    echo "$tool: $key: the private key is not encrypted; $(encrypt_advice "$key")" >&2
    exit 2
  fi
}

# Checks that the passphrase opens the key; refuses with one line naming the key otherwise.
check_passphrase() {
  local tool=$1 key=$2
  if ! with_passphrase openssl pkey -in "$key" -passin fd:3 -noout 2>/dev/null; then
    echo "$tool: $key: the passphrase does not open this private key; nothing written" >&2
    exit 2
  fi
}

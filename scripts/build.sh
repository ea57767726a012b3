#!/usr/bin/env bash
# Builds Ravkit by its CMake presets (CMakePresets.json).
#   scripts/build.sh native        portable logic and unit tests (build/native)
#   scripts/build.sh sanitize      the same under AddressSanitizer and UndefinedBehaviorSanitizer
#                                  (build/native-sanitize)
#   scripts/build.sh windows       Ravkit.exe, update.exe, Game.exe as released (build/windows)
#   scripts/build.sh test-windows  the same, pointed at the local test server, with throwaway
#                                  publisher keys (the current and the next one), signed with a
#                                  throwaway code-signing certificate, with the end-to-end helpers
#                                  and a download limit of 256 MiB (build/windows-test); the keys
#                                  are made first when missing. RAVKIT_TEST_PORT moves the test
#                                  server's port (18765).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)

extra=()
case "${1:-windows}" in
  native) preset=native ;;
  sanitize) preset=native-sanitize ;;
  windows) preset=windows ;;
  test-windows)
    preset=windows-test
    keys="$root/build/test-keys"
    # Throwaway keys, encrypted under the tests' own passphrase like any publisher key.
    export RAVKIT_KEY_PASSPHRASE_FILE="$root/tests/publisher/throwaway-passphrase.txt"
    # The current publisher key, the next one the build also accepts, and one after it (the key a
    # build made after the current key is retired lists as its next).
    for folder in "$keys" "$keys/next" "$keys/after-next"; do
      if [ ! -f "$folder/public.pem" ]; then
        mkdir -p "$folder"
        "$root/tools/publisher/make-keys.sh" "$folder" >/dev/null
      fi
    done
    # Both exes are signed as a publisher's would be, with a throwaway certificate of a test root.
    if [ ! -f "$keys/codesign/signer.p12" ]; then
      "$root/tests/exe/make-throwaway-cert.sh" "$keys/codesign" >/dev/null
    fi
    # The preset names the port; RAVKIT_TEST_PORT overrides it.
    [ -n "${RAVKIT_TEST_PORT:-}" ] && extra=(-DRAVKIT_UPDATE_HOST="127.0.0.1:$RAVKIT_TEST_PORT")
    ;;
  *)
    echo "usage: $0 native|sanitize|windows|test-windows" >&2
    exit 2
    ;;
esac
cmake --preset "$preset" "${extra[@]}" >/dev/null
cmake --build --preset "$preset" -j "$jobs"

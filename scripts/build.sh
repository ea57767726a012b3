#!/usr/bin/env bash
# Builds Ravkit. usage: scripts/build.sh native|sanitize|windows|test-windows
#   native        portable logic and unit tests (build/native)
#   sanitize      the same under AddressSanitizer and UndefinedBehaviorSanitizer (build/native-sanitize)
#   windows       Ravkit.exe, update.exe, Game.exe as released (build/windows)
#   test-windows  the same, pointed at the local test server and a throwaway publisher key, signed
#                 with a throwaway code-signing certificate, with the end-to-end helpers and a
#                 download limit of 256 MiB (build/windows-test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-windows}" in
  native)
    cmake --preset native -G Ninja >/dev/null
    cmake --build build/native -j "$jobs"
    ;;
  sanitize)
    cmake --preset native-sanitize -G Ninja >/dev/null
    cmake --build build/native-sanitize -j "$jobs"
    ;;
  windows)
    cmake --preset windows -G Ninja >/dev/null
    cmake --build build/windows -j "$jobs"
    ;;
  test-windows)
    keys="$root/build/test-keys"
    if [ ! -f "$keys/public.pem" ]; then
      mkdir -p "$keys"
      "$root/tools/publisher/make-keys.sh" "$keys" >/dev/null
    fi
    # Both exes are signed as a publisher's would be, with a throwaway certificate of a test root.
    if [ ! -f "$keys/codesign/signer.p12" ]; then
      "$root/tests/exe/make-throwaway-cert.sh" "$keys/codesign" >/dev/null
    fi
    cmake -S . -B build/windows-test -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel \
      -DRAVKIT_BUILD_E2E=ON -DRAVKIT_UPDATE_HOST="127.0.0.1:${RAVKIT_TEST_PORT:-18765}" \
      -DRAVKIT_UPDATE_PUBKEY="$keys/public.pem" -DRAVKIT_UPDATE_MAX_MB=256 \
      -DRAVKIT_SIGN_CERT="$keys/codesign/signer.p12" -DRAVKIT_SIGN_PASSWORD_FILE="$keys/codesign/password.txt" >/dev/null
    cmake --build build/windows-test -j "$jobs"
    ;;
  *)
    echo "usage: $0 native|sanitize|windows|test-windows" >&2
    exit 2
    ;;
esac

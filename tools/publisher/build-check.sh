#!/usr/bin/env bash
# Builds the release check (ravkit-release-check) natively in a build folder of its own
# (build/release-check), so that it never races the test tiers' native builds, and prints its path.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
folder="$root/build/release-check"
cmake --preset native -B "$folder" -DRAVKIT_BUILD_TESTS=OFF >/dev/null
cmake --build "$folder" --target ravkit_release_check >/dev/null
echo "$folder/tools/ravkit-release-check"

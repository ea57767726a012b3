#!/usr/bin/env bash
# Tries a release before it is published: serves release.sh's output folder on 127.0.0.1 and runs,
# beside the stand-in game, a Ravkit built for that address, with the public keys the release must
# be accepted by and an older version, so the publisher sees the offer, the download and the
# restarted program with their own release (right click, 检测升级). Without a display the run only
# shows that Ravkit came up (scripts/run.sh); where the Windows programs run in the guest, the
# guest's screen is shown in a VNC viewer.
#
#   tools/publisher/try.sh OUTPUT --accept KEYDIR/public.pem [--accept NEXTDIR/public.pem]
#                          [--installed 3.2] [--port 18766]
#
# --installed is the version the tried Ravkit says it is (it must be older than the release);
# the manifest's download address is served as this server's (tools/publisher/serve_release.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
usage() {
  sed -n '9,10p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
[ $# -ge 1 ] || usage
output=$1
shift
installed=3.2 port=18766
accept=()
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case $1 in
    --accept) accept+=("$(realpath "$2")") ;;
    --installed) installed=$2 ;;
    --port) port=$2 ;;
    *) usage ;;
  esac
  shift 2
done
[ ${#accept[@]} -ge 1 ] && [ ${#accept[@]} -le 2 ] || { echo "try.sh: one or two --accept keys (the current and the next)" >&2; exit 2; }
[ -f "$output/红警2共和国之辉.xml" ] || { echo "try.sh: $output holds no release (run release.sh first)" >&2; exit 2; }
[[ $port =~ ^[0-9]+$ ]] || usage

"$root/scripts/setup.sh"
# The folder served must lie in the checkout: the guest sees only that.
host="$root/build/try/host"
rm -rf "$host"
mkdir -p "$host"
cp "$output/update.zip" "$output/update.zip.sig" "$output/红警2共和国之辉.xml" "$host/"

cmake --preset windows -B "$root/build/try" -DRAVKIT_UPDATE_HOST="127.0.0.1:$port" \
  -DRAVKIT_UPDATE_PUBKEY="${accept[0]}" -DRAVKIT_UPDATE_NEXT_PUBKEY="${accept[1]:-}" \
  -DRAVKIT_PROGRAM_VERSION="$installed" >/dev/null
cmake --build "$root/build/try" -j "$(nproc 2>/dev/null || echo 2)"

RAVKIT_RUN_BUILD=build/try RAVKIT_RUN_RELEASE=build/try/host RAVKIT_RUN_PORT=$port \
  exec "$root/scripts/run.sh" --no-build

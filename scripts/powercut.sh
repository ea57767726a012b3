#!/usr/bin/env bash
# Power cuts during an install (not part of the default run): for each moment, the emulated guest
# lays out an old program folder on a disk of its own, the Updater installs a signed update and the
# guest's kernel reboots at once at that moment (no sync, no unmount), with the disk opened without
# the host's cache, so what the guest had not flushed is lost. The guest boots again from that disk,
# Ravkit starts (and mends what it finds), and the folder must be exactly the old one or exactly
# the new one. See tests/e2e/powercut_scenario.py.
#   scripts/powercut.sh                       the moments below
#   scripts/powercut.sh lines:1 placed        the moments named
# The table is printed and written to <build>/powercut/summary.md. Needs the emulated guest
# (scripts/guest.sh), which every host can run; RAVKIT_BUILD names a build to use instead of
# build/windows-test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh" >/dev/null
source "$root/scripts/test-build.sh"

moments=("$@")
[ ${#moments[@]} -gt 0 ] || moments=(lines:1 lines:2 lines:5 lines:40 lines:120 placed final settled)
out="$RAVKIT_BUILD/powercut"
mkdir -p "$out"
rm -f "$out/results.jsonl"
disk="$out/disk.img"
scenario=(/usr/bin/python3 -m pytest -p no:cacheprovider -q -s "$root/tests/e2e/powercut_scenario.py")
# Mounted so that ext4 orders nothing for the install: in its default mode (data=ordered, with the
# replace-by-rename heuristic) it writes a file's data before a rename that replaces another file,
# which would hide an install that skipped its flush. With data=writeback and noauto_da_alloc only
# the install's own flushes put data on the disk before the names that point at it.
mount_disk='mkdir -p /mnt/cut && mount -o data=writeback,noauto_da_alloc /dev/vdb /mnt/cut && cd '"$root"' && exec "$@"'

for moment in "${moments[@]}"; do
  echo "== power cut at $moment"
  rm -f "$disk"
  truncate -s 512M "$disk"
  mkfs.ext4 -q -F "$disk"
  # The first boot ends with the cut: it reports no exit code (125), which is expected here.
  set +e
  RAVKIT_CUT_PHASE=cut RAVKIT_CUT_AT="$moment" RAVKIT_CUT_ROOT=/mnt/cut \
    "$root/scripts/guest.sh" run --disk "$disk" -- bash -c "$mount_disk" cut "${scenario[@]}" -k test_cut
  rc=$?
  set -e
  if [ "$rc" -ne 125 ]; then
    echo "the cut at $moment did not come (exit code $rc)" >&2
    exit 1
  fi
  RAVKIT_CUT_PHASE=after RAVKIT_CUT_AT="$moment" RAVKIT_CUT_ROOT=/mnt/cut \
    "$root/scripts/guest.sh" run --disk "$disk" -- bash -c "$mount_disk" after "${scenario[@]}" -k test_after_cut \
    || echo "the folder after the cut at $moment is neither old nor new" >&2
done
rm -f "$disk"

/usr/bin/python3 - "$out/results.jsonl" "$out/summary.md" "${moments[@]}" <<'PY'
import json, sys
results = {}
try:
    for line in open(sys.argv[1]):
        r = json.loads(line)
        results[r["moment"]] = r
except FileNotFoundError:
    pass
rows = ["| moment of the cut | the folder after the next start | backup left |", "|---|---|---|"]
ok = True
for moment in sys.argv[3:]:
    r = results.get(moment)
    verdict = r["verdict"] if r else "no result"
    ok = ok and verdict in ("old", "new") and not r["backup_left"]
    rows.append(f"| {moment} | {verdict} | {'yes' if r and r['backup_left'] else 'no'} |")
text = "\n".join(rows) + "\n"
open(sys.argv[2], "w").write(text)
print(text)
sys.exit(0 if ok else 1)
PY

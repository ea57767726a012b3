#!/usr/bin/env bash
# Builds an update host's folder in one step and checks it by the programs' own rules before it
# can be published:
#
#   RAVKIT_PUBLISHER_KEY=KEYDIR/private.pem tools/publisher/release.sh \
#       --version 3.3 --notes "what changed" --files FOLDER --host http://update.example.com/ \
#       --accept KEYDIR/public.pem [--accept NEXTDIR/public.pem] --out OUTPUT \
#       [--title 红警2共和国之辉升级包] [--file-name update.zip] [--max-mb 512] [--installed 3.2] \
#       [--codesign-cert signer.p12 [--codesign-key key.pem] [--codesign-password-file password.txt]]
#
# OUTPUT then holds update.zip (FOLDER's files and folders, its exes first signed with the
# code-signing certificate when one is given and they are not signed yet), its release statement
# update.zip.sig (tools/publisher/sign.sh) and the manifest 红警2共和国之辉.xml (UTF-8) announcing
# VERSION at HOST + update.zip. Upload the three to HOST's root as they are.
#
# The folder is then judged by ravkit-release-check, built natively from the update check's and the
# Updater's own code, with the signature verified against every --accept key (the public keys the
# exes were built with: RAVKIT_UPDATE_PUBKEY and RAVKIT_UPDATE_NEXT_PUBKEY). --max-mb is the
# download limit the exes were built with (RAVKIT_UPDATE_MAX_MB); --installed, a version the
# release must be newer than. A release that is refused is not written: each refusal names the
# file, the entry or the value and its rule, and the exit code is 1 (2 for a wrong call).
#
# The private key is read where it lies and written nowhere. Its passphrase is asked last, once the
# check is built and the archive made, and goes to openssl alone (tools/publisher/passphrase.sh):
# neither it nor the key's path reaches the build, the code signing or the check.
set -euo pipefail
export LC_ALL=C.UTF-8
root=$(cd "$(dirname "$0")/../.." && pwd)
private=${RAVKIT_PUBLISHER_KEY:-}
# From here on the key's settings are this script's own variables, in no program's environment.
source "$root/tools/publisher/passphrase.sh"
usage() {
  sed -n '5,9p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

version="" notes="" notes_given="" files="" host="" out="" title="红警2共和国之辉升级包" file_name="update.zip"
max_mb=512 installed="" cert="" cert_key="" cert_password=""
accept=()
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case $1 in
    --version) version=$2 ;;
    --notes) notes=$2; notes_given=1 ;;
    --files) files=$2 ;;
    --host) host=$2 ;;
    --out) out=$2 ;;
    --accept) accept+=("$2") ;;
    --title) title=$2 ;;
    --file-name) file_name=$2 ;;
    --max-mb) max_mb=$2 ;;
    --installed) installed=$2 ;;
    --codesign-cert) cert=$2 ;;
    --codesign-key) cert_key=$2 ;;
    --codesign-password-file) cert_password=$2 ;;
    *) usage ;;
  esac
  shift 2
done
[ -n "$version" ] && [ -n "$notes_given" ] && [ -n "$files" ] && [ -n "$host" ] && [ -n "$out" ] || usage
[ ${#accept[@]} -gt 0 ] || { echo "release.sh: name the public keys the exes were built with (--accept)" >&2; exit 2; }
# The current and the next key are two keys: one key given twice (the same file, or a copy) is no
# next key to move to.
declare -A accepted_by=()
for key in "${accept[@]}"; do
  [ -f "$key" ] || { echo "release.sh: $key: no such public key (--accept)" >&2; exit 2; }
  same=$(openssl pkey -pubin -in "$key" -outform DER 2>/dev/null | od -An -v -tx1 | tr -d ' \n') || same=""
  [ -n "$same" ] || same=$(od -An -v -tx1 <"$key" | tr -d ' \n')
  if [ -n "${accepted_by[$same]:-}" ]; then
    echo "release.sh: $key: the same public key as ${accepted_by[$same]}; the current and the next key are two keys" >&2
    exit 2
  fi
  accepted_by[$same]=$key
done
[ -n "$private" ] || { echo "release.sh: RAVKIT_PUBLISHER_KEY must name the private key to sign with" >&2; exit 2; }
[ -f "$private" ] || { echo "release.sh: $private: no such private key" >&2; exit 2; }
check_key_encrypted release.sh "$private"
# Whether a passphrase can be had at all is known now; it is read after everything else is made.
passphrase_source release.sh
[ -d "$files" ] || { echo "release.sh: no folder $files" >&2; exit 2; }
# A link would ship what it points to (a file outside the folder, the private key): refused, each
# one named, and nothing is written.
links=0
while IFS= read -r -d '' link; do
  echo "release.sh: $link: a symbolic link; a release folder holds files and folders only" >&2
  links=$((links + 1))
done < <(find "$files" -mindepth 1 -type l -print0)
[ "$links" -eq 0 ] || { echo "release.sh: nothing written to $out" >&2; exit 1; }
if [ -e "$out" ] && [ -n "$(ls -A "$out" 2>/dev/null)" ]; then
  echo "release.sh: $out is not empty; a release is written into a new folder" >&2
  exit 2
fi
[[ $max_mb =~ ^[1-9][0-9]*$ ]] || { echo "release.sh: --max-mb takes a whole number of MiB" >&2; exit 2; }

# The check: the one RAVKIT_RELEASE_CHECK names (such as inside the guest, where nothing is built),
# or the one tools/publisher/build-check.sh builds.
check=${RAVKIT_RELEASE_CHECK:-}
[ -n "$check" ] || check=$("$root/tools/publisher/build-check.sh")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" "$work/out"
cp -a "$files/." "$work/files/"

if [ -n "$cert" ]; then
  credentials=(-pkcs12 "$cert")
  [ -n "$cert_key" ] && credentials=(-certs "$cert" -key "$cert_key")
  [ -n "$cert_password" ] && credentials+=(-readpass "$cert_password")
  while IFS= read -r -d '' exe; do
    if osslsigncode extract-signature -in "$exe" -out "$work/signature.der" >/dev/null 2>&1; then
      echo "release.sh: ${exe#"$work/files/"} is signed already"
      continue
    fi
    osslsigncode sign "${credentials[@]}" -h sha256 -in "$exe" -out "$exe.signed" >/dev/null
    mv "$exe.signed" "$exe"
    echo "release.sh: signed ${exe#"$work/files/"}"
  done < <(find "$work/files" -type f -iname '*.exe' -print0)
fi

# The archive (entries sorted, folders that hold nothing as their own entries) and the manifest,
# every value escaped as XML wants it (a line break in the notes stays one).
python3 - "$work/files" "$work/out/update.zip" "$work/out/红警2共和国之辉.xml" "$version" "$notes" \
    "${host%/}/update.zip" "$title" "$file_name" <<'PY'
import os, sys, zipfile
from xml.sax.saxutils import quoteattr
source, archive, manifest, version, notes, url, title, file_name = sys.argv[1:]
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
    for folder, folders, names in os.walk(source):
        folders.sort()
        relative = os.path.relpath(folder, source)
        if relative != "." and not folders and not names:
            z.write(folder, relative.replace(os.sep, "/") + "/")
        for name in sorted(names):
            path = os.path.join(folder, name)
            z.write(path, os.path.relpath(path, source).replace(os.sep, "/"))
def attr(value):
    return quoteattr(value, {"\n": "&#10;", "\r": "&#13;", "\t": "&#9;"})
with open(manifest, "w", encoding="utf-8", newline="\n") as m:
    m.write('<?xml version="1.0" encoding="UTF-8"?>\n<最新版本>\n'
            f'  <版本信息 版本号={attr(version)} 升级说明={attr(notes)} 下载地址={attr(url)} '
            f'文件标题={attr(title)} 文件名={attr(file_name)}/>\n</最新版本>\n')
PY

# The passphrase, last: a wrong one refuses and writes nothing. sign.sh is handed it on a pipe.
read_passphrase release.sh
check_passphrase release.sh "$private"
RAVKIT_PUBLISHER_KEY=$private RAVKIT_KEY_PASSPHRASE_FD=3 \
  "$root/tools/publisher/sign.sh" "$version" "$work/out/update.zip" >/dev/null 3< <(printf '%s\n' "$passphrase")
passphrase=""

args=("$work/out" --max-mb "$max_mb")
for key in "${accept[@]}"; do args+=(--accept "$key"); done
[ -n "$installed" ] && args+=(--installed "$installed")
# The check's report names the folder written, not the work folder: replaced as data (quoted, so
# that no character of the output path is read as a pattern or a program).
checked=0
report=$("$check" "${args[@]}") || checked=$?
printf '%s\n' "${report//"$work/out"/"$out"}"
if [ "$checked" -ne 0 ]; then
  echo "release.sh: nothing written to $out" >&2
  exit 1
fi
mkdir -p "$out"
cp "$work/out/update.zip" "$work/out/update.zip.sig" "$work/out/红警2共和国之辉.xml" "$out/"
echo "release.sh: $out holds update.zip, update.zip.sig and 红警2共和国之辉.xml for ${host%/}/"

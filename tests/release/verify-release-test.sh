#!/usr/bin/env bash
# scripts/verify-release.sh accepts a release signed and time-stamped as configured, with its
# manifest, and refuses each fault with its reason, every fault a file made for it: a program
# without a signature, one signed without a time-stamp, one time-stamped by another TSA, one
# signed under another root, a changed byte, a ZIP whose hash is not the manifest's, a file the
# manifest does not name, a ZIP without a manifest, a file that is not there. Given all at once,
# it exits non-zero, names every refused file and still passes the good ones.
# usage: verify-release-test.sh SOURCE_DIR TREES_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: verify-release-test.sh SOURCE_DIR TREES_DIR}" && pwd)
trees=$(cd "${2:?}" && pwd)
source "$source_dir/tests/release/release-trees.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAILED: $*"; exit 1; }
verify_release=$source_dir/scripts/verify-release.sh

signed=$(tree_dir signed-pkcs12)
msi=("$signed"/Keyvane-*-x64.msi)
manifest=${msi[0]%.msi}.json
zip=${msi[0]%-x64.msi}-win64.zip
release=("${msi[0]}" "$zip" "$signed/bin/Keyvane.exe" "$signed/bin/KeyvaneDiag.exe")
verify() { "$verify_release" --root "$pki/root.pem" --tsa-root "$pki/tsa-root.pem" "$@"; }

verify --manifest "$manifest" "${release[@]}" >accepted.log 2>&1 || { cat accepted.log; fail "the signed, time-stamped release is refused"; }
[ "$(grep -c '^ok: ' accepted.log)" -eq 4 ] || { cat accepted.log; fail "not every file of the release was checked"; }
echo "ok: the release with its manifest is accepted"

# The files made for the faults.
cp "$(tree_dir unsigned)/bin/Keyvane.exe" unsigned.exe
cp "$(tree_dir signed-without-timestamp)/bin/Keyvane.exe" without-timestamp.exe
osslsigncode sign -pkcs12 "$pki/identity.p12" -readpass "$pki/password.txt" -h sha256 -n Keyvane \
  -TSA-certs "$pki/other-tsa-chain.pem" -TSA-key "$pki/other-tsa.key" -in unsigned.exe -out other-tsa.exe >/dev/null ||
  fail "signing with the other TSA's time-stamp"
openssl req -x509 -newkey rsa:3072 -nodes -keyout stranger.key -out stranger.pem -days 30 -subj "/CN=Someone else" \
  -addext extendedKeyUsage=codeSigning -addext keyUsage=digitalSignature 2>/dev/null
osslsigncode sign -certs stranger.pem -key stranger.key -h sha256 -n Keyvane -TSA-certs "$pki/tsa-chain.pem" \
  -TSA-key "$pki/tsa.key" -in unsigned.exe -out another-root.exe >/dev/null || fail "signing under another root"
cp "$signed/bin/KeyvaneDiag.exe" changed.exe
python3 - changed.exe <<'PY'
import subprocess, sys
path = sys.argv[1]
at = int(subprocess.run(["x86_64-w64-mingw32-objdump", "-h", path], capture_output=True, text=True, check=True)
         .stdout.split(" .text ")[1].split()[3], 16) + 0x80
data = bytearray(open(path, "rb").read()); data[at] ^= 1; open(path, "wb").write(data)
PY
cp "$zip" "$(basename "$zip")"
changed_zip=$work/$(basename "$zip")
python3 -c 'import sys; data = bytearray(open(sys.argv[1], "rb").read()); data[-3] ^= 1; open(sys.argv[1], "wb").write(data)' "$changed_zip"
cp "$signed/bin/Keyvane.exe" Keyvane-renamed.exe

# row name, the file, what the refusal says, verify-release.sh's options
rows=(
  "no signature|$work/unsigned.exe|no signature|"
  "no time-stamp|$work/without-timestamp.exe|no time-stamp|"
  "a time-stamp from another TSA|$work/other-tsa.exe|a time-stamp that does not verify against|"
  "a signature under another root|$work/another-root.exe|the signature does not verify against|"
  "a changed byte|$work/changed.exe|a changed byte|"
  "a hash other than the manifest's|$changed_zip|differs from the manifest's|--manifest $manifest"
  "a file the manifest does not name|$work/Keyvane-renamed.exe|not in the manifest|--manifest $manifest"
  "a ZIP without a manifest|$zip|carries no signature by nature|"
  "a file that is not there|$work/missing.msi|no such file|"
)
all=()
for row in "${rows[@]}"; do
  IFS='|' read -r name file reason options <<<"$row"
  status=0
  # shellcheck disable=SC2086
  verify $options "$file" >refused.log 2>&1 || status=$?
  [ "$status" -eq 1 ] || { cat refused.log; fail "$name: verify-release.sh exited $status, not 1"; }
  grep -F "FAILED: $file: " refused.log | grep -qF "$reason" || { cat refused.log; fail "$name: the refusal does not say '$reason'"; }
  echo "ok: $name: refused ($(grep -F "FAILED: $file" refused.log | cut -c1-160))"
  [ -n "$options" ] || all+=("$file")
done

# All at once, among the good files: each bad one named, each good one passed, exit 1.
status=0
verify "${all[@]}" "$signed/bin/Keyvane.exe" "${msi[0]}" >mixed.log 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat mixed.log; fail "a mixed set: exit $status, not 1"; }
[ "$(grep -c '^FAILED: ' mixed.log)" -eq "${#all[@]}" ] && [ "$(grep -c '^ok: ' mixed.log)" -eq 2 ] ||
  { cat mixed.log; fail "a mixed set: not every file judged on its own"; }
echo "ok: given all at once, each refused file is named and the good ones pass"

# Wrong usage is no verdict.
status=0
"$verify_release" --root "$pki/root.pem" "${msi[0]}" >usage.log 2>&1 || status=$?
[ "$status" -eq 2 ] || { cat usage.log; fail "without --tsa-root: exit $status, not 2"; }
echo "ok: without --tsa-root it refuses to judge (exit 2)"

#!/usr/bin/env bash
# A release signed as configured (one identity per row, each a tree of release-trees.sh) is
# Authenticode-signed throughout: both programs and the MSI, with a chain (a throwaway root, an
# intermediate and a 3072-bit leaf that nothing trusts unless told to). The signature covers the
# whole file: a byte changed afterwards breaks it, and taking it off gives back the unsigned
# build's bytes (the unsigned tree, built from another source folder into another build folder).
# Each file carries a time-stamp of the tree's time-stamping server, which scripts/verify-release.sh
# checks with the release's manifest; the signed programs still pass the PE test (hardening and
# size limits). Rows:
#   pkcs12     a PKCS#12 file with its password in a file; the first server refuses, the second
#              stamps, and the build log says so for each file; cmake --install installs the
#              signed files; the MSI holds them
#   pem        a PEM chain and an encrypted key with its password in a file
#   token      the key on a SoftHSM token, named by a pkcs11: URI with ';' in it, the PIN in a file
#              that never shows in the build's command lines, log, build.ninja or CMakeCache.txt
#   without-timestamp  signed on purpose without a time-stamp (KEYVANE_SIGN_WITHOUT_TIMESTAMP):
#              signed alike, but verify-release.sh refuses it for the missing time-stamp
# usage: signing.sh SOURCE_DIR TREES_DIR BIN_DIR pkcs12|pem|token|without-timestamp
set -euo pipefail
source_dir=$(cd "${1:?usage: signing.sh SOURCE_DIR TREES_DIR BIN_DIR ROW}" && pwd)
trees=$(cd "${2:?}" && pwd)
bin=$(cd "${3:?}" && pwd)
row=${4:?}
source "$source_dir/tests/release/release-trees.sh"
case "$row" in
  pkcs12 | pem | token | without-timestamp) tree=signed-$row ;;
  *) echo "usage: signing.sh SOURCE_DIR TREES_DIR BIN_DIR pkcs12|pem|token|without-timestamp" >&2; exit 2 ;;
esac
build=$(tree_dir "$tree")
unsigned=$(tree_dir unsigned)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() {
  echo "FAILED: $row: $*"
  exit 1
}
programs=(Keyvane KeyvaneDiag)
msi=("$build"/Keyvane-*-x64.msi)
[ "${#msi[@]}" -eq 1 ] && [ -f "${msi[0]}" ] && [[ "${msi[0]}" != *demo* ]] || fail "the release's package is ${msi[*]}"
manifest=${msi[0]%.msi}.json
zip=${msi[0]%-x64.msi}-win64.zip

flip_byte_of_section() { # file section
  local offset
  offset=$(x86_64-w64-mingw32-objdump -h "$1" | awk -v name="$2" '$2 == name { print $6 }')
  [ -n "$offset" ] || fail "no $2 section in $1"
  python3 -c 'import sys; path, at = sys.argv[1], int(sys.argv[2], 16) + 0x40
data = bytearray(open(path, "rb").read()); data[at] ^= 1; open(path, "wb").write(data)' "$1" "$offset"
}

check_signed_program() { # exe, its unsigned build
  local exe=$1 unsigned_exe=$2 name section
  name=$(basename "$exe")
  # Against the system's trust store the chain is untrusted, as expected of a throwaway root,
  # but the file's digest matches its signature.
  if osslsigncode verify -in "$exe" >verify.log 2>&1; then
    fail "$name: a throwaway chain verified against the system's trust store"
  fi
  if grep -q MISMATCH verify.log; then cat verify.log; fail "$name: the signature does not match the file"; fi
  # Trusting only the throwaway root, the signature verifies in full: it carries the intermediate.
  osslsigncode verify -in "$exe" -CAfile "$pki/root.pem" >verify.log 2>&1 || { cat verify.log; fail "$name: signature does not verify"; }
  # The signature is the only change to the unsigned build.
  rm -f removed.exe
  osslsigncode remove-signature -in "$exe" -out removed.exe >/dev/null
  cmp -s removed.exe "$unsigned_exe" || fail "$name: without its signature it differs from the unsigned build $unsigned_exe"
  # A byte changed in the code, the resources (where the program has any) or the read-only data
  # breaks the signature.
  for section in .text .rsrc .rdata; do
    if [ "$section" = .rsrc ] && ! x86_64-w64-mingw32-objdump -h "$exe" | grep -q ' \.rsrc '; then
      continue
    fi
    cp "$exe" tampered.exe
    flip_byte_of_section tampered.exe "$section"
    if osslsigncode verify -in tampered.exe -CAfile "$pki/root.pem" >verify.log 2>&1; then
      fail "$name: a byte changed in $section still verifies"
    fi
    grep -q MISMATCH verify.log || { cat verify.log; fail "$name: $section changed, but no digest mismatch reported"; }
  done
  echo "ok: $row: $name is signed, a changed byte breaks it, and without it it is the unsigned build"
}

for program in "${programs[@]}"; do
  check_signed_program "$build/bin/$program.exe" "$unsigned/bin/$program.exe"
done

# The MSI: signed after its tables were mended, so the signature covers what is installed; one
# byte changed in the embedded cabinet (the programs) breaks it. It holds the signed programs.
osslsigncode verify -in "${msi[0]}" -CAfile "$pki/root.pem" >verify.log 2>&1 || { cat verify.log; fail "the MSI's signature does not verify"; }
cp "${msi[0]}" tampered.msi
python3 -c 'import sys; path = sys.argv[1]
data = bytearray(open(path, "rb").read()); at = data.index(b"MSCF") + 200; data[at] ^= 1; open(path, "wb").write(data)' tampered.msi
if osslsigncode verify -in tampered.msi -CAfile "$pki/root.pem" >verify.log 2>&1; then
  fail "a byte changed in the MSI's cabinet still verifies"
fi
grep -q MISMATCH verify.log || { cat verify.log; fail "the MSI changed, but no digest mismatch reported"; }
mkdir extracted && (cd extracted && msiextract "${msi[0]}" >/dev/null)
for program in "${programs[@]}"; do
  cmp -s "extracted/Keyvane/application/$program.exe" "$build/bin/$program.exe" || fail "the MSI holds another $program.exe than the signed one"
done
echo "ok: $row: the MSI is signed, a changed byte breaks it, and it holds the signed programs"

# The release as its auditors check it: every signature verifies and is time-stamped by the
# tree's server, and every file is the manifest's.
released=("${msi[0]}" "$zip" "$build/bin/Keyvane.exe" "$build/bin/KeyvaneDiag.exe")
status=0
"$source_dir/scripts/verify-release.sh" --root "$pki/root.pem" --tsa-root "$pki/tsa-root.pem" --manifest "$manifest" \
  "${released[@]}" >verify-release.log 2>&1 || status=$?
if [ "$row" = without-timestamp ]; then
  [ "$status" -ne 0 ] || { cat verify-release.log; fail "verify-release.sh accepted signatures without a time-stamp"; }
  for file in "${msi[0]}" "$build/bin/Keyvane.exe" "$build/bin/KeyvaneDiag.exe"; do
    grep -qF "FAILED: $file: no time-stamp" verify-release.log || { cat verify-release.log; fail "verify-release.sh does not name $file's missing time-stamp"; }
  done
  grep -q "^ok: $(basename "$zip"): SHA-256 as in the manifest" verify-release.log || { cat verify-release.log; fail "the ZIP is not the manifest's"; }
  echo "ok: $row: signed without a time-stamp, as configured, and verify-release.sh refuses each file for it"
else
  [ "$status" -eq 0 ] || { cat verify-release.log; fail "verify-release.sh refuses the release"; }
  [ "$(grep -c '^ok: ' verify-release.log)" -eq 4 ] || { cat verify-release.log; fail "verify-release.sh did not check all four files"; }
  echo "ok: $row: verify-release.sh accepts the release: signed, time-stamped, the manifest's hashes"
fi

# The PE test, on the signed programs: its program reads the programs beside it.
mkdir pe-test
cp "$bin/pe_hardening_tests.exe" "$bin/unhardened_program.exe" pe-test/
cp "$build/bin/Keyvane.exe" "$build/bin/KeyvaneDiag.exe" pe-test/
"$source_dir/scripts/wine-run.sh" "Z:${work//\//\\}\\pe-test\\pe_hardening_tests.exe" >pe-test.log 2>&1 ||
  { cat pe-test.log; fail "the PE test fails on the signed programs"; }
grep -q 'ReleaseSize.*OK\|OK.*ReleaseSize' pe-test.log || { cat pe-test.log; fail "the PE test did not check the size"; }
echo "ok: $row: the PE test passes on the signed programs"

case "$row" in
pkcs12)
  # The first server refuses, so the second stamps each file; the build log says which.
  signing_log=$build/signing.log
  refusing=$(sed -n 's/^KEYVANE_SIGN_TIMESTAMP_URL:STRING=\([^;]*\);.*/\1/p' "$build/CMakeCache.txt")
  stamping=$(sed -n 's/^KEYVANE_SIGN_TIMESTAMP_URL:STRING=[^;]*;\(.*\)/\1/p' "$build/CMakeCache.txt")
  [ -n "$refusing" ] && [ -n "$stamping" ] || fail "the tree is not configured with two time-stamping servers"
  for file in Keyvane.exe KeyvaneDiag.exe "$(basename "${msi[0]}")"; do
    grep -qxF -- "-- Signing $file: the time-stamping server $refusing gave no time-stamp; trying the next" "$signing_log" &&
      grep -qxF -- "-- Signed $file, time-stamped by $stamping" "$signing_log" ||
      { cat "$signing_log"; fail "the build log does not say that $refusing refused and $stamping stamped $file"; }
  done
  echo "ok: $row: the first server refused, the second stamped each file, and the build log names both"
  # The release step installs the signed files.
  cmake --install "$build" --prefix installed >install.log 2>&1 || { cat install.log; fail "cmake --install"; }
  for program in "${programs[@]}"; do
    cmp -s "installed/application/$program.exe" "$build/bin/$program.exe" || fail "the installed $program.exe is not the signed one"
  done
  echo "ok: $row: cmake --install installs the signed programs"
  ;;
token)
  # The URI reached osslsigncode whole (it signed), and the cache holds it as one string.
  uri=$(cat "$token/uri.txt")
  [[ $uri == *";"* ]] || fail "the token's URI holds no ';'"
  grep -qxF "KEYVANE_SIGN_KEY:STRING=$uri" "$build/CMakeCache.txt" || { grep KEYVANE_SIGN_KEY "$build/CMakeCache.txt"; fail "the cache does not hold the URI as one string"; }
  grep -qF -- "-DKEY=$uri" "$build/build.ninja" || fail "the signing command does not take the URI as one setting"
  # The PIN: in its file only.
  pin=$(cat "$token/pin.txt")
  (cd "$build" && ninja -t commands release) >commands.txt
  for place in "$build/build.ninja" "$build/CMakeCache.txt" "$build/build.log" "$build/configure.log" commands.txt; do
    [ -f "$place" ] || continue
    if grep -qF -- "$pin" "$place"; then fail "the token's PIN appears in $place"; fi
  done
  grep -qF -- "-DPASSWORD_FILE=$token/pin.txt" commands.txt || fail "the signing command does not take the PIN's file"
  echo "ok: $row: the key stays on the token; its PIN appears in no command line, log, build.ninja or CMakeCache.txt"
  ;;
esac

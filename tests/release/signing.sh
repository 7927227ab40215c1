#!/usr/bin/env bash
# The release build is Authenticode-signed when a signing identity is configured, and only then.
# The signature covers the whole exe: a byte changed afterwards breaks it, and taking it off
# gives back the unsigned build's bytes. Signed as a release is, with a chain: a throwaway root,
# an intermediate and a 3072-bit leaf made here, which nothing trusts unless told to; the signed
# programs still pass the PE test (hardening and size limits), a timestamp added or not. The MSI
# is signed with them, after its last table edit, and a byte changed inside it breaks that too.
# The identities are two rows run as two tests side by side, each against an unsigned build of
# its own: a PKCS#12 file (with the MSI, the install, the timestamp and the way back to
# unsigned), and a PEM certificate chain with a plain or an encrypted key.
# usage: signing.sh SOURCE_DIR pkcs12|pem
set -euo pipefail
source_dir=$(cd "${1:?usage: signing.sh SOURCE_DIR pkcs12|pem}" && pwd)
identity=${2:?usage: signing.sh SOURCE_DIR pkcs12|pem}
case "$identity" in pkcs12 | pem) ;; *) echo "usage: signing.sh SOURCE_DIR pkcs12|pem" >&2; exit 2 ;; esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAILED: $*"
  exit 1
}

# A throwaway chain, which nothing trusts unless told to (release-inputs.sh).
source "$source_dir/tests/release/release-inputs.sh"
write_signing_chain

# A release's own inputs: a signed release never carries the demo code or the stand-in runtime.
write_vendor_code vendor-code.txt release
write_runtime_dll liblthasp.dll

programs=(Keyvane KeyvaneDiag)
build_release() { # signing settings...
  # The tests are configured too, for the PE test that reads the signed programs.
  cmake -S "$source_dir" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKEYVANE_BUILD_TESTS=ON -DKEYVANE_VENDOR_CODE_FILE="$work/vendor-code.txt" \
    -DKEYVANE_RUNTIME_FILE="$work/liblthasp.dll" -U 'KEYVANE_SIGN_*' "$@" >configure.log || { cat configure.log; fail "configuring"; }
  cmake --build build --target "${programs[@]}" pe_hardening_tests msi -j 4 >build.log || { cat build.log; fail "building"; }
  msi=(build/Keyvane-*-x64.msi)
  [ "${#msi[@]}" -eq 1 ] && [[ "${msi[0]}" != *demo* ]] || fail "the release's package is ${msi[*]}"
}

pe_test() { # row name
  "$source_dir/scripts/wine-run.sh" "Z:${work//\//\\}\\build\\bin\\pe_hardening_tests.exe" >pe-test.log 2>&1 ||
    { cat pe-test.log; fail "$1: the PE test fails on the signed programs"; }
  grep -q 'ReleaseSize.*OK\|OK.*ReleaseSize' pe-test.log || { cat pe-test.log; fail "$1: the PE test did not check the size"; }
  echo "ok: $1: the PE test passes"
}

flip_byte_of_section() { # file section
  local offset
  offset=$(x86_64-w64-mingw32-objdump -h "$1" | awk -v name="$2" '$2 == name { print $6 }')
  [ -n "$offset" ] || fail "no $2 section in $1"
  python3 -c 'import sys; path, at = sys.argv[1], int(sys.argv[2], 16) + 0x40
data = bytearray(open(path, "rb").read()); data[at] ^= 1; open(path, "wb").write(data)' "$1" "$offset"
}

build_release
for program in "${programs[@]}"; do
  cp "build/bin/$program.exe" "unsigned-$program.exe"
  if osslsigncode verify -in "unsigned-$program.exe" >verify.log 2>&1; then
    fail "$program: the build without a signing identity has a signature"
  fi
  grep -q "No signature found" verify.log || { cat verify.log; fail "$program unsigned: unexpected verify output"; }
done
if osslsigncode verify -in "${msi[0]}" >verify.log 2>&1; then
  fail "the MSI built without a signing identity has a signature"
fi
echo "ok: unsigned without a signing identity, the MSI too"

check_signed() { # row name
  local program
  for program in "${programs[@]}"; do
    check_signed_program "$1, $program" "build/bin/$program.exe" "unsigned-$program.exe"
  done
}

check_signed_program() { # row name, exe, its unsigned build
  local exe=$2 unsigned=$3
  # Against the system's trust store the chain is untrusted, as expected of a throwaway root,
  # but the file's digest matches its signature.
  if osslsigncode verify -in "$exe" >verify.log 2>&1; then
    fail "$1: a throwaway chain verified against the system's trust store"
  fi
  if grep -q MISMATCH verify.log; then cat verify.log; fail "$1: the signature does not match the file"; fi
  # Trusting only the throwaway root, the signature verifies in full: it carries the intermediate.
  osslsigncode verify -in "$exe" -CAfile root.pem >verify.log 2>&1 || { cat verify.log; fail "$1: signature does not verify"; }
  # The signature is the only change to the unsigned build.
  rm -f removed.exe
  osslsigncode remove-signature -in "$exe" -out removed.exe >/dev/null
  cmp -s removed.exe "$unsigned" || fail "$1: without its signature the exe differs from the unsigned build"
  # A byte changed in the code or in the resources breaks the signature.
  # The code, the resources (where the program has any) and the read-only data.
  for section in .text .rsrc .rdata; do
    if [ "$section" = .rsrc ] && ! x86_64-w64-mingw32-objdump -h "$exe" | grep -q ' \.rsrc '; then
      continue
    fi
    cp "$exe" tampered.exe
    flip_byte_of_section tampered.exe "$section"
    if osslsigncode verify -in tampered.exe -CAfile root.pem >verify.log 2>&1; then
      fail "$1: a byte changed in $section still verifies"
    fi
    grep -q MISMATCH verify.log || { cat verify.log; fail "$1: $section changed, but no digest mismatch reported"; }
  done
  echo "ok: $1"
}

if [ "$identity" = pkcs12 ]; then
build_release -DKEYVANE_SIGN_PKCS12="$work/identity.p12" -DKEYVANE_SIGN_PASSWORD_FILE="$work/password.txt"
check_signed "PKCS#12 file with its password in a file"
# The MSI: signed after its tables were mended, so the signature covers what is installed; one
# byte changed in the embedded cabinet (the programs) breaks it.
osslsigncode verify -in "${msi[0]}" -CAfile root.pem >verify.log 2>&1 || { cat verify.log; fail "the MSI's signature does not verify"; }
cp "${msi[0]}" tampered.msi
python3 -c 'import sys; path = sys.argv[1]
data = bytearray(open(path, "rb").read()); at = data.index(b"MSCF") + 200; data[at] ^= 1; open(path, "wb").write(data)' tampered.msi
if osslsigncode verify -in tampered.msi -CAfile root.pem >verify.log 2>&1; then
  fail "a byte changed in the MSI's cabinet still verifies"
fi
grep -q MISMATCH verify.log || { cat verify.log; fail "the MSI changed, but no digest mismatch reported"; }
# The packaged programs are the signed ones.
mkdir extracted && (cd extracted && msiextract "$work/${msi[0]}" >/dev/null)
for program in "${programs[@]}"; do
  cmp -s "extracted/Keyvane/application/$program.exe" "build/bin/$program.exe" || fail "the MSI holds another $program.exe than the signed one"
done
echo "ok: the MSI is signed, a changed byte breaks it, and it holds the signed programs"
pe_test "PKCS#12 file"
# The release step installs (and packs) the signed file.
cmake --install build --prefix installed >/dev/null
for program in "${programs[@]}"; do
  cmp -s "installed/application/$program.exe" "build/bin/$program.exe" || fail "the installed $program.exe is not the signed one"
done

# With a timestamp (from osslsigncode's own time-stamping authority: no server is reachable
# here) the signature grows again; the program's size stays what it was.
for program in "${programs[@]}"; do
  osslsigncode add -TSA-certs tsa.pem -TSA-key tsa.key -in "build/bin/$program.exe" -out timestamped.exe >/dev/null ||
    fail "$program: no timestamp added"
  [ "$(stat -c %s timestamped.exe)" -gt "$(stat -c %s "build/bin/$program.exe")" ] || fail "$program: the timestamp added nothing"
  mv timestamped.exe "build/bin/$program.exe"
done
pe_test "PKCS#12 file, timestamped"

fi

if [ "$identity" = pem ]; then
build_release -DKEYVANE_SIGN_CERTIFICATE="$work/certificate.pem" -DKEYVANE_SIGN_KEY="$work/key.pem"
check_signed "certificate chain and unencrypted key"
pe_test "certificate chain and key"

build_release -DKEYVANE_SIGN_CERTIFICATE="$work/certificate.pem" -DKEYVANE_SIGN_KEY="$work/encrypted-key.pem" \
  -DKEYVANE_SIGN_PASSWORD_FILE="$work/password.txt"
check_signed "certificate chain and encrypted key with its password in a file"

fi

if [ "$identity" = pkcs12 ]; then
# Taking the identity away again, as docs/RELEASE.md says (-U 'KEYVANE_SIGN_*'), gives the unsigned bytes.
build_release
for program in "${programs[@]}"; do
  cmp -s "build/bin/$program.exe" "unsigned-$program.exe" || fail "unsigned again: $program.exe differs from the first unsigned build"
done
echo "ok: unsigned again once the identity is removed"
fi

#!/usr/bin/env bash
# The release build is Authenticode-signed when a signing identity is configured, and only then.
# The signature covers the whole exe: a byte changed afterwards breaks it, and taking it off
# gives back the unsigned build's bytes. Signed with a throwaway self-signed certificate, which
# nothing trusts unless told to.
# usage: signing.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: signing.sh SOURCE_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAILED: $*"
  exit 1
}

echo "throwaway password" >password.txt
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out certificate.pem -days 2 \
  -subj "/CN=Keyvane test signer" -addext extendedKeyUsage=codeSigning -addext keyUsage=digitalSignature 2>/dev/null
openssl pkey -in key.pem -aes256 -passout file:password.txt -out encrypted-key.pem
openssl pkcs12 -export -inkey key.pem -in certificate.pem -passout file:password.txt -out identity.p12

programs=(Keyvane KeyvaneDiag)
build_release() { # signing settings...
  cmake -S "$source_dir" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKEYVANE_BUILD_TESTS=OFF -DKEYVANE_SIGN_PKCS12= -DKEYVANE_SIGN_CERTIFICATE= \
    -DKEYVANE_SIGN_KEY= -DKEYVANE_SIGN_PASSWORD_FILE= "$@" >configure.log || { cat configure.log; fail "configuring"; }
  cmake --build build --target "${programs[@]}" -j 4 >build.log || { cat build.log; fail "building"; }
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
echo "ok: unsigned without a signing identity"

check_signed() { # row name
  local program
  for program in "${programs[@]}"; do
    check_signed_program "$1, $program" "build/bin/$program.exe" "unsigned-$program.exe"
  done
}

check_signed_program() { # row name, exe, its unsigned build
  local exe=$2 unsigned=$3
  # Against the system's trust store the chain is untrusted, as expected of a self-signed
  # certificate, but the file's digest matches its signature.
  if osslsigncode verify -in "$exe" >verify.log 2>&1; then
    fail "$1: a self-signed certificate verified against the system's trust store"
  fi
  if grep -q MISMATCH verify.log; then cat verify.log; fail "$1: the signature does not match the file"; fi
  # Trusting the throwaway certificate, the signature verifies in full.
  osslsigncode verify -in "$exe" -CAfile certificate.pem >verify.log 2>&1 || { cat verify.log; fail "$1: signature does not verify"; }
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
    if osslsigncode verify -in tampered.exe -CAfile certificate.pem >verify.log 2>&1; then
      fail "$1: a byte changed in $section still verifies"
    fi
    grep -q MISMATCH verify.log || { cat verify.log; fail "$1: $section changed, but no digest mismatch reported"; }
  done
  echo "ok: $1"
}

build_release -DKEYVANE_SIGN_PKCS12="$work/identity.p12" -DKEYVANE_SIGN_PASSWORD_FILE="$work/password.txt"
check_signed "PKCS#12 file with its password in a file"
# The release step installs (and packs) the signed file.
cmake --install build --prefix installed >/dev/null
for program in "${programs[@]}"; do
  cmp -s "installed/$program.exe" "build/bin/$program.exe" || fail "the installed $program.exe is not the signed one"
done

build_release -DKEYVANE_SIGN_CERTIFICATE="$work/certificate.pem" -DKEYVANE_SIGN_KEY="$work/key.pem"
check_signed "certificate and unencrypted key"

build_release -DKEYVANE_SIGN_CERTIFICATE="$work/certificate.pem" -DKEYVANE_SIGN_KEY="$work/encrypted-key.pem" \
  -DKEYVANE_SIGN_PASSWORD_FILE="$work/password.txt"
check_signed "certificate and encrypted key with its password in a file"

# Taking the identity away again gives the unsigned bytes.
build_release
for program in "${programs[@]}"; do
  cmp -s "build/bin/$program.exe" "unsigned-$program.exe" || fail "unsigned again: $program.exe differs from the first unsigned build"
done
echo "ok: unsigned again once the identity is removed"

#!/usr/bin/env bash
# One vendor code per release: configured with a second code and built as docs/RELEASE.md's
# vendor-code section says (only Keyvane), cmake --install and cpack still give two programs
# that carry that code's digest; configuring prints its fingerprint. A program that carries
# another code although the build holds it up to date (copied in by hand) is refused by name.
# usage: one-vendor-code.sh SOURCE_DIR TREE_DIR (a build tree kept between runs)
set -euo pipefail
source_dir=$(cd "${1:?usage: one-vendor-code.sh SOURCE_DIR}" && pwd)
build=${2:?usage: one-vendor-code.sh SOURCE_DIR TREE_DIR}
mkdir -p "$build"
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAILED: $*"; exit 1; }
# A program copied in by a run that stopped half-way is not taken for a build.
find "$build/bin" -maxdepth 1 -name '*.exe' -newermt '+1 minute' -delete 2>/dev/null || true

source "$source_dir/tests/release/release-inputs.sh"
# Kept beside the tree, so that the tree's settings name the same file on every run.
second_code=$build.second-vendor-code.txt
write_vendor_code "$work/second-vendor-code.txt" second
cmp -s "$work/second-vendor-code.txt" "$second_code" || cp "$work/second-vendor-code.txt" "$second_code"
sha256_of() { grep -v '^[[:blank:]]*#' "$1" | tr -d ' \t\r\n' | sha256sum | cut -d' ' -f1; }
second=$(sha256_of "$second_code")
demo=$(sha256_of "$source_dir/config/demo-vendor-code.txt")
[ "$second" != "$demo" ] || fail "the second code is the demo code"
carried() { grep -a -o 'keyvane-vendor-code-sha256:[0-9a-f]\{64\}' "$1" | sort -u | cut -d: -f2 | paste -sd' '; }
# The code itself as the program holds it, hashed: the longest Base64 runs in the file.
held() { grep -a -o '[A-Za-z0-9+/=]\{984,\}' "$1" | sort -u | while read -r code; do printf '%s' "$code" | sha256sum | cut -d' ' -f1; done | paste -sd' '; }

configure() { # settings...
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKEYVANE_BUILD_TESTS=OFF "$@" >configure.log || { cat configure.log; fail "configuring"; }
}
configure -UKEYVANE_VENDOR_CODE_FILE
cmake --build "$build" --target Keyvane KeyvaneDiag -j 4 >build.log || { cat build.log; fail "the demo build"; }
cp "$build/bin/KeyvaneDiag.exe" demo-KeyvaneDiag.exe
[ "$(carried demo-KeyvaneDiag.exe)" = "$demo" ] || fail "the demo build's KeyvaneDiag.exe carries $(carried demo-KeyvaneDiag.exe)"

configure -DKEYVANE_VENDOR_CODE_FILE="$second_code"
grep -qF "fingerprint ${second:0:8}" configure.log || { cat configure.log; fail "configuring does not print the fingerprint ${second:0:8}"; }
cmake --build "$build" --target Keyvane -j 4 >build.log || { cat build.log; fail "building Keyvane"; }
cmake --install "$build" --prefix installed >install.log 2>&1 || { cat install.log; fail "cmake --install"; }
(cd "$build" && cpack -G ZIP -B "$work/package" >"$work/package.log" 2>&1) || { cat package.log; fail "cpack"; }
mkdir zip && (cd zip && python3 -m zipfile -e "$work"/package/Keyvane-*-win64.zip .)
for place in installed zip; do
  for program in Keyvane KeyvaneDiag; do
    found=$(held "$place/application/$program.exe")
    [ "$found" = "$second" ] || fail "$place: $program.exe holds the code of '${found:0:8}', not the configured code ${second:0:8}"
    found=$(carried "$place/application/$program.exe")
    [ "$found" = "$second" ] || fail "$place: $program.exe carries '${found:0:8}', not the configured code's ${second:0:8}"
  done
  echo "ok: $place: Keyvane.exe and KeyvaneDiag.exe both hold the code and carry the digest ${second:0:8}"
done

# A companion with the demo code, newer than everything the build knows of: the build takes it
# for up to date, the release check does not.
cp demo-KeyvaneDiag.exe "$build/bin/KeyvaneDiag.exe"
touch -d '+1 hour' "$build/bin/KeyvaneDiag.exe"
status=0
cmake --install "$build" --prefix swapped >install.log 2>&1 || status=$?
# The next run builds it again.
rm -f "$build/bin/KeyvaneDiag.exe"
[ "$status" -ne 0 ] || fail "a KeyvaneDiag.exe with the demo code was installed: $(carried swapped/application/KeyvaneDiag.exe | cut -c1-8)"
# CMake wraps its messages.
tr -s ' \n' '  ' <install.log | grep -qF "KeyvaneDiag.exe is not installed: it carries the vendor code fingerprint ${demo:0:8}, this build tree's is ${second:0:8}" ||
  { cat install.log; fail "the refusal does not name both fingerprints"; }
[ ! -e swapped/application/KeyvaneDiag.exe ] || fail "the refused KeyvaneDiag.exe was installed"
echo "ok: a companion with the demo code is refused, both fingerprints named"

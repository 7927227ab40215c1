#!/usr/bin/env bash
# All or nothing: when signing is configured and fails (here: no time-stamping server of the
# list answers, one refusing connections and one answering without a time-stamp), the build
# fails, names every server and removes the unsigned programs, and cmake --install and cpack
# fail too, saying why, and leave no program where the signed one should be, neither an unsigned
# one nor the one signed before. Turning signing off again (-U 'KEYVANE_SIGN_*') installs the
# unsigned programs, the unsigned release's bytes. Configuring refuses a signed release without
# the vendor's runtime, with the demo vendor code, with the stand-in as its runtime, without a
# time-stamping server (unless KEYVANE_SIGN_WITHOUT_TIMESTAMP says so), with a key on a token
# but no module, or with a server that is no URL. The tree (release-trees.sh's folder) is kept
# between runs, so only what a step changes is built again.
# usage: failed-signing.sh SOURCE_DIR TREES_DIR BIN_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: failed-signing.sh SOURCE_DIR TREES_DIR BIN_DIR}" && pwd)
trees=$(cd "${2:?}" && pwd)
bin=$(cd "${3:?}" && pwd)
source "$source_dir/tests/release/release-trees.sh"
build=$trees/failed-signing
refused_tree=$trees/failed-signing-refused
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAILED: $*"; exit 1; }
export SOURCE_DATE_EPOCH=$(source_date_epoch)

start_tree_tsa failed-signing
unreachable="$refusing_url;${tsa_url}broken"
signed=(-DKEYVANE_SIGN_CERTIFICATE="$pki/certificate.pem" -DKEYVANE_SIGN_KEY="$pki/key.pem")
configure() { # settings...
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKEYVANE_BUILD_TESTS=OFF -DKEYVANE_VENDOR_CODE_FILE="$inputs/vendor-code.txt" \
    -DKEYVANE_RUNTIME_FILE="$inputs/liblthasp.dll" -U 'KEYVANE_SIGN_*' "$@" >configure.log 2>&1 ||
    { cat configure.log; fail "configuring"; }
}
build() { cmake --build "$build" --target Keyvane KeyvaneDiag -j 4 >build.log 2>&1; }
# CMake wraps its messages.
says() { tr -s ' \n' '  ' <"$1" | grep -qF "$2"; }
signed() { rm -f "$work/signature.der"; osslsigncode extract-signature -in "$1" -out "$work/signature.der" >/dev/null 2>&1; }
# A program copied in by a run that stopped half-way is not taken for a build.
find "$build/bin" -maxdepth 1 -name '*.exe' -newermt '+1 minute' -delete 2>/dev/null || true

# Refused when configured: each row a signed release with one input missing or wrong.
refused() { # row name, expected message, settings...
  local name=$1 message=$2
  shift 2
  if cmake -S "$source_dir" -B "$refused_tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKEYVANE_BUILD_TESTS=OFF -U 'KEYVANE_SIGN_*' -UKEYVANE_RUNTIME_FILE -UKEYVANE_VENDOR_CODE_FILE \
    "$@" >refused.log 2>&1; then
    cat refused.log
    fail "$name: configuring a signed release succeeded"
  fi
  says refused.log "$message" || { cat refused.log; fail "$name: configuring does not say why"; }
  echo "ok: $name: refused when configured"
}
release=(-DKEYVANE_VENDOR_CODE_FILE="$inputs/vendor-code.txt" -DKEYVANE_RUNTIME_FILE="$inputs/liblthasp.dll")
without=(-DKEYVANE_SIGN_WITHOUT_TIMESTAMP=ON)
refused "no runtime file" "KEYVANE_RUNTIME_FILE names no runtime" "${signed[@]}" "${without[@]}" \
  -DKEYVANE_VENDOR_CODE_FILE="$inputs/vendor-code.txt"
refused "the demo vendor code" "the vendor code is the demo code" "${signed[@]}" "${without[@]}" \
  -DKEYVANE_RUNTIME_FILE="$inputs/liblthasp.dll"
refused "the stand-in as the runtime" "KEYVANE_RUNTIME_FILE is the stand-in runtime" "${signed[@]}" "${without[@]}" \
  -DKEYVANE_VENDOR_CODE_FILE="$inputs/vendor-code.txt" -DKEYVANE_RUNTIME_FILE="$bin/liblthasp.dll"
refused "no time-stamping server" \
  "signatures without an RFC 3161 time-stamp stop verifying the day the signing certificate expires" \
  "${signed[@]}" "${release[@]}"
refused "a key on a token without its module" "name the token's PKCS#11 module with KEYVANE_SIGN_PKCS11_MODULE" \
  -DKEYVANE_SIGN_CERTIFICATE="$pki/certificate.pem" "-DKEYVANE_SIGN_KEY=$(cat "$token/uri.txt")" "${release[@]}" \
  "-DKEYVANE_SIGN_TIMESTAMP_URL=$tsa_url"
refused "a server that is no URL" "is no http:// or https:// URL" "${signed[@]}" "${release[@]}" \
  "-DKEYVANE_SIGN_TIMESTAMP_URL=$tsa_url;timestamp.example.com"
refused "a server and no time-stamp at once" "contradict each other" "${signed[@]}" "${release[@]}" "${without[@]}" \
  "-DKEYVANE_SIGN_TIMESTAMP_URL=$tsa_url"

# The runtime file replaced by the stand-in after configuring: the MSI is not built.
mkdir -p "$trees/failed-signing-inputs"
runtime_later=$trees/failed-signing-inputs/runtime-later.dll
cp "$inputs/liblthasp.dll" "$runtime_later"
configure "${signed[@]}" "${without[@]}" -DKEYVANE_RUNTIME_FILE="$runtime_later"
cp "$bin/liblthasp.dll" "$runtime_later"
if cmake --build "$build" --target msi -j 4 >build.log 2>&1; then cat build.log; fail "an MSI was built with the stand-in as the runtime"; fi
says build.log "is the stand-in runtime (it holds the demo vendor code)" || { cat build.log; fail "the MSI build does not say why"; }
[ -z "$(find "$build" -maxdepth 1 -name '*.msi')" ] || fail "a package was left: $(find "$build" -maxdepth 1 -name '*.msi')"
echo "ok: the stand-in put in as the runtime after configuring: no MSI"

# A signed release first (on purpose without a time-stamp), so that a signed program from
# before is there to be taken.
configure "${signed[@]}" "${without[@]}"
says configure.log "without a time-stamp (KEYVANE_SIGN_WITHOUT_TIMESTAMP)" || { cat configure.log; fail "configuring does not say the signatures go without a time-stamp"; }
build || { cat build.log; fail "the signed build"; }
signed "$build/bin/Keyvane.exe" || fail "the first build is not signed"

configure "${signed[@]}" "-DKEYVANE_SIGN_TIMESTAMP_URL=$unreachable"
if build; then cat build.log; fail "the build succeeded without its time-stamp"; fi
for server in "$refusing_url" "${tsa_url}broken"; do
  says build.log "time-stamping server $server gave no timestamp" || { cat build.log; fail "the build does not name $server"; }
done
says build.log "no server of KEYVANE_SIGN_TIMESTAMP_URL answered" || { cat build.log; fail "the build does not say that no server answered"; }
for program in Keyvane KeyvaneDiag; do
  [ ! -e "$build/bin/$program.exe" ] || fail "the build left an unsigned $program.exe in its bin folder"
done
echo "ok: no server of the list answers: the build fails, names each server and removes the unsigned programs"

status=0
cmake --install "$build" --prefix installed >install.log 2>&1 || status=$?
[ "$status" -ne 0 ] || { cat install.log; fail "cmake --install succeeded"; }
says install.log "is not installed" && says install.log "time-stamping server $refusing_url gave no timestamp" ||
  { cat install.log; fail "cmake --install does not name the cause"; }
[ -z "$(find installed -name '*.exe' 2>/dev/null)" ] || fail "cmake --install left programs: $(find installed -name '*.exe')"
echo "ok: cmake --install fails, names the cause and installs no program"

status=0
(cd "$build" && cpack -G ZIP -B "$work/package") >package.log 2>&1 || status=$?
[ "$status" -ne 0 ] || { cat package.log; fail "cpack succeeded"; }
says package.log "time-stamping server $refusing_url gave no timestamp" || { cat package.log; fail "cpack does not name the cause"; }
[ -z "$(find package -name '*.zip' 2>/dev/null)" ] || fail "cpack made a ZIP: $(find package -name '*.zip')"
[ -z "$(find package -name '*.exe' 2>/dev/null)" ] || fail "cpack's staging holds programs: $(find package -name '*.exe')"
echo "ok: cpack fails, names the cause and packs no program"

# Signing turned off again, as docs/RELEASE.md says: the unsigned release's bytes, although that
# one was built from another source folder into another build folder.
configure
cmake --install "$build" --prefix unsigned >install.log 2>&1 || { cat install.log; fail "installing unsigned"; }
for program in Keyvane KeyvaneDiag; do
  [ -f "unsigned/application/$program.exe" ] && ! signed "unsigned/application/$program.exe" || fail "unsigned again: $program.exe"
  cmp -s "unsigned/application/$program.exe" "$(tree_dir unsigned)/bin/$program.exe" ||
    fail "unsigned again: $program.exe differs from the unsigned release tree's"
done
echo "ok: with -U 'KEYVANE_SIGN_*' the unsigned programs are built and installed, the unsigned release's bytes"

# Signing on again: installing signs. Then an unsigned program copied in by hand, newer than
# everything the build knows of, which the build takes for up to date: the install refuses it.
configure "${signed[@]}" "${without[@]}"
cmake --install "$build" --prefix signed >install.log 2>&1 || { cat install.log; fail "installing signed"; }
for program in Keyvane KeyvaneDiag; do
  signed "signed/application/$program.exe" || fail "signed again: $program.exe is installed unsigned"
done
# Stripping would take the signature off: refused too (the programs are stripped when linked).
status=0
cmake --install "$build" --prefix stripped --strip >install.log 2>&1 || status=$?
[ "$status" -ne 0 ] && says install.log "stripping (--strip, install/strip) would take its signature off" ||
  { cat install.log; fail "cmake --install --strip did not refuse to strip the signed programs"; }
[ -z "$(find stripped -name '*.exe' 2>/dev/null)" ] || fail "cmake --install --strip installed programs"
cp unsigned/application/Keyvane.exe "$build/bin/Keyvane.exe"
touch -d '+1 hour' "$build/bin/Keyvane.exe"
status=0
cmake --install "$build" --prefix copied >install.log 2>&1 || status=$?
# The next run links and signs it again.
rm -f "$build/bin/Keyvane.exe"
[ "$status" -ne 0 ] || fail "an unsigned Keyvane.exe was installed with signing configured"
says install.log "Keyvane.exe is not installed: signing is configured (KEYVANE_SIGN_*), but" &&
  says install.log "carries no signature" || { cat install.log; fail "the refusal does not say why"; }
[ ! -e copied/application/Keyvane.exe ] || fail "the unsigned Keyvane.exe was installed"
echo "ok: signing on again signs what is installed; stripping and an unsigned program copied in are refused"

#!/usr/bin/env bash
# All or nothing: when signing is configured and fails (here: the time-stamping server, a closed
# port on 127.0.0.1, does not answer), the build fails and removes the unsigned programs, and
# cmake --install and cpack fail too, saying why, and leave no program where the signed one
# should be, neither an unsigned one nor the one signed before. Turning signing off again
# (-U 'KEYVANE_SIGN_*') installs the unsigned programs. Signing is refused from the start for a
# release without the vendor's runtime, with the demo vendor code, or with the stand-in as its
# runtime.
# usage: failed-signing.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: failed-signing.sh SOURCE_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAILED: $*"; exit 1; }

openssl req -x509 -newkey rsa:3072 -nodes -keyout key.pem -out certificate.pem -days 2 \
  -subj "/CN=Keyvane test signer" -addext extendedKeyUsage=codeSigning -addext keyUsage=digitalSignature 2>/dev/null
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
unreachable="http://127.0.0.1:$port"
source "$source_dir/tests/release/release-inputs.sh"
write_vendor_code vendor-code.txt release
write_runtime_dll liblthasp.dll

configure() { # settings...
  cmake -S "$source_dir" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKEYVANE_BUILD_TESTS=OFF -DKEYVANE_VENDOR_CODE_FILE="$work/vendor-code.txt" \
    -DKEYVANE_RUNTIME_FILE="$work/liblthasp.dll" "$@" >configure.log || { cat configure.log; fail "configuring"; }
}
build() { cmake --build build --target Keyvane KeyvaneDiag -j 4 >build.log 2>&1; }
# CMake wraps its messages.
says() { tr -s ' \n' '  ' <"$1" | grep -qF "$2"; }
signed() { rm -f "$work/signature.der"; osslsigncode extract-signature -in "$1" -out "$work/signature.der" >/dev/null 2>&1; }

# Refused when configured: each row a signing identity with one input missing or the demo's.
refused() { # row name, expected message, settings...
  local name=$1 message=$2
  shift 2
  if cmake -S "$source_dir" -B refused -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKEYVANE_BUILD_TESTS=OFF -DKEYVANE_SIGN_CERTIFICATE="$work/certificate.pem" \
    -DKEYVANE_SIGN_KEY="$work/key.pem" "$@" >refused.log 2>&1; then
    cat refused.log
    fail "$name: configuring a signed release succeeded"
  fi
  says refused.log "$message" || { cat refused.log; fail "$name: configuring does not say why"; }
  rm -rf refused
  echo "ok: $name: refused when configured"
}
refused "no runtime file" "KEYVANE_RUNTIME_FILE names no runtime" -DKEYVANE_VENDOR_CODE_FILE="$work/vendor-code.txt"
refused "the demo vendor code" "the vendor code is the demo code" -DKEYVANE_RUNTIME_FILE="$work/liblthasp.dll"
cmake -S "$source_dir" -B standin -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKEYVANE_BUILD_TESTS=OFF >standin.log || { cat standin.log; fail "configuring the demo"; }
cmake --build standin --target standin_runtime >>standin.log || { cat standin.log; fail "building the stand-in"; }
refused "the stand-in as the runtime" "KEYVANE_RUNTIME_FILE is the stand-in runtime" \
  -DKEYVANE_VENDOR_CODE_FILE="$work/vendor-code.txt" -DKEYVANE_RUNTIME_FILE="$work/standin/bin/liblthasp.dll"

# The runtime file replaced by the stand-in after configuring: the MSI is not built.
cp liblthasp.dll runtime-later.dll
configure -DKEYVANE_SIGN_CERTIFICATE="$work/certificate.pem" -DKEYVANE_SIGN_KEY="$work/key.pem" \
  -DKEYVANE_RUNTIME_FILE="$work/runtime-later.dll"
cp standin/bin/liblthasp.dll runtime-later.dll
if cmake --build build --target msi >build.log 2>&1; then cat build.log; fail "an MSI was built with the stand-in as the runtime"; fi
says build.log "is the stand-in runtime (it holds the demo vendor code)" || { cat build.log; fail "the MSI build does not say why"; }
[ -z "$(find build -maxdepth 1 -name '*.msi')" ] || fail "a package was left: $(find build -maxdepth 1 -name '*.msi')"
rm -rf build
echo "ok: the stand-in put in as the runtime after configuring: no MSI"

# A signed release first, so that a signed program from before is there to be taken.
configure -DKEYVANE_SIGN_CERTIFICATE="$work/certificate.pem" -DKEYVANE_SIGN_KEY="$work/key.pem" \
  -DKEYVANE_RUNTIME_FILE="$work/liblthasp.dll"
build || { cat build.log; fail "the signed build"; }
signed build/bin/Keyvane.exe || fail "the first build is not signed"

configure -DKEYVANE_SIGN_TIMESTAMP_URL="$unreachable"
if build; then cat build.log; fail "the build succeeded without its timestamp"; fi
says build.log "time-stamping server $unreachable gave no timestamp" || { cat build.log; fail "the build does not name the cause"; }
for program in Keyvane KeyvaneDiag; do
  [ ! -e "build/bin/$program.exe" ] || fail "the build left an unsigned $program.exe in build/bin"
done
echo "ok: the build fails, names the time-stamping server and removes the unsigned programs"

status=0
cmake --install build --prefix installed >install.log 2>&1 || status=$?
[ "$status" -ne 0 ] || { cat install.log; fail "cmake --install succeeded"; }
says install.log "is not installed" && says install.log "time-stamping server $unreachable gave no timestamp" ||
  { cat install.log; fail "cmake --install does not name the cause"; }
[ -z "$(find installed -name '*.exe' 2>/dev/null)" ] || fail "cmake --install left programs: $(find installed -name '*.exe')"
echo "ok: cmake --install fails, names the cause and installs no program"

status=0
(cd build && cpack -G ZIP -B "$work/package") >package.log 2>&1 || status=$?
[ "$status" -ne 0 ] || { cat package.log; fail "cpack succeeded"; }
says package.log "time-stamping server $unreachable gave no timestamp" || { cat package.log; fail "cpack does not name the cause"; }
[ -z "$(find package -name '*.zip' 2>/dev/null)" ] || fail "cpack made a ZIP: $(find package -name '*.zip')"
[ -z "$(find package -name '*.exe' 2>/dev/null)" ] || fail "cpack's staging holds programs: $(find package -name '*.exe')"
echo "ok: cpack fails, names the cause and packs no program"

# Signing turned off again, as docs/RELEASE.md says.
configure -U 'KEYVANE_SIGN_*'
cmake --install build --prefix unsigned >install.log 2>&1 || { cat install.log; fail "installing unsigned"; }
for program in Keyvane KeyvaneDiag; do
  [ -f "unsigned/application/$program.exe" ] && ! signed "unsigned/application/$program.exe" || fail "unsigned again: $program.exe"
done
echo "ok: with -U 'KEYVANE_SIGN_*' the unsigned programs are built and installed"

# Signing on again: installing signs. Then an unsigned program copied in by hand, newer than
# everything the build knows of, which the build takes for up to date: the install refuses it.
configure -DKEYVANE_SIGN_CERTIFICATE="$work/certificate.pem" -DKEYVANE_SIGN_KEY="$work/key.pem"
cmake --install build --prefix signed >install.log 2>&1 || { cat install.log; fail "installing signed"; }
for program in Keyvane KeyvaneDiag; do
  signed "signed/application/$program.exe" || fail "signed again: $program.exe is installed unsigned"
done
# Stripping would take the signature off: refused too (the programs are stripped when linked).
status=0
cmake --install build --prefix stripped --strip >install.log 2>&1 || status=$?
[ "$status" -ne 0 ] && says install.log "stripping (--strip, install/strip) would take its signature off" ||
  { cat install.log; fail "cmake --install --strip did not refuse to strip the signed programs"; }
[ -z "$(find stripped -name '*.exe' 2>/dev/null)" ] || fail "cmake --install --strip installed programs"
cp unsigned/application/Keyvane.exe build/bin/Keyvane.exe
touch -d '+1 hour' build/bin/Keyvane.exe
status=0
cmake --install build --prefix copied >install.log 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "an unsigned Keyvane.exe was installed with signing configured"
says install.log "Keyvane.exe is not installed: signing is configured (KEYVANE_SIGN_*), but" &&
  says install.log "carries no signature" || { cat install.log; fail "the refusal does not say why"; }
[ ! -e copied/application/Keyvane.exe ] || fail "the unsigned Keyvane.exe was installed"
echo "ok: signing on again signs what is installed; stripping and an unsigned program copied in are refused"

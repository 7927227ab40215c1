#!/usr/bin/env bash
# The MSI under Wine's msiexec (MsiInstallTest.cpp): this tree's package, the next version's, and
# that version rebuilt with other contents (another publisher), each built as a release engineer
# builds it. The test runs in a Wine prefix of its own, a copy of the checkout's, on the display
# of the slot that CTest gave it, so that what it installs and removes touches no other test.
# usage: msi-install.sh SOURCE_DIR BUILD_DIR MSI_FILE
set -euo pipefail
source_dir=$(cd "${1:?usage: msi-install.sh SOURCE_DIR BUILD_DIR MSI_FILE}" && pwd)
build=$(cd "${2:?}" && pwd)
first=${3:?}
source "$source_dir/scripts/wine-slot.sh"
use_wine_slot
work=$(mktemp -d)
prefix=$work/prefix
cleanup() {
  WINEPREFIX=$prefix /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

[ -f "$first" ] || fail "no package at $first: build the msi target first"
version=$(msiinfo export "$first" Property | awk -F'\t' '$1 == "ProductVersion" { print $2 }' | tr -d '\r')
IFS=. read -r major minor patch <<<"$version"
next_version=$major.$((minor + 1)).0

configure() { # settings...
  cmake -S "$source_dir" -B "$work/next" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DKEYVANE_BUILD_TESTS=OFF "$@" >"$work/configure.log" || { cat "$work/configure.log"; fail "configuring"; }
}
build_msi() { # copy to
  cmake --build "$work/next" --target msi -j 4 >"$work/build.log" || { cat "$work/build.log"; fail "building the msi"; }
  cp "$work"/next/Keyvane-demo-"$next_version"-x64.msi "$1"
}
mkdir -p "$work/packages"
cp "$first" "$work/packages/first.msi"
configure -DKEYVANE_VERSION="$next_version"
build_msi "$work/packages/next.msi"
company=$(sed -n 's/^KEYVANE_COMPANY_NAME:STRING=//p' "$work/next/CMakeCache.txt")
configure -DKEYVANE_COMPANY_NAME="$company 重建"
build_msi "$work/packages/rebuilt.msi"
echo "ok: packages of $version, $next_version and $next_version rebuilt"

cp -a "${KEYVANE_WINEPREFIX:?}" "$prefix"
windows() { printf 'Z:%s' "${1//\//\\}"; }
status=0
env WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=zh_CN.UTF-8 \
  KEYVANE_MSI_FIRST="$(windows "$work/packages/first.msi")" KEYVANE_MSI_NEXT="$(windows "$work/packages/next.msi")" \
  KEYVANE_MSI_REBUILT="$(windows "$work/packages/rebuilt.msi")" \
  /usr/lib/wine/wine64 "$(windows "$build/bin/msi_install_tests.exe")" </dev/null >"$work/test.log" 2>&1 || status=$?
cat "$work/test.log"
grep -q '\[  PASSED  \] 2 tests' "$work/test.log" || fail "the MSI tests did not all run and pass"
exit "$status"

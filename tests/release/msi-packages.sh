#!/usr/bin/env bash
# The packages that the MSI test installs, built as a release engineer builds them, outside the
# test's slot: this tree's package (first.msi), the next version's (next.msi), and that version
# rebuilt with other contents, another publisher (rebuilt.msi).
# usage: msi-packages.sh SOURCE_DIR MSI_FILE PACKAGES_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: msi-packages.sh SOURCE_DIR MSI_FILE PACKAGES_DIR}" && pwd)
first=${2:?}
packages=${3:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
rm -rf "$packages"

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
mkdir -p "$packages"
cp "$first" "$packages/first.msi"
configure -DKEYVANE_VERSION="$next_version"
build_msi "$packages/next.msi"
company=$(sed -n 's/^KEYVANE_COMPANY_NAME:STRING=//p' "$work/next/CMakeCache.txt")
configure -DKEYVANE_COMPANY_NAME="$company 重建"
build_msi "$packages/rebuilt.msi"
echo "ok: packages of $version, $next_version and $next_version rebuilt"


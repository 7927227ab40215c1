#!/usr/bin/env bash
# The packages that the MSI test installs, built as a release engineer builds them, outside the
# test's slot: this tree's package (first.msi), the next version's (next.msi), that version
# rebuilt with other contents, another publisher (rebuilt.msi), and this tree's package as the
# released 1.0.0 was built, without the search that reads the remembered install root back
# (remembering.msi's rows taken out: first-without-search.msi). The next version's two trees are
# kept between runs (in TREES_DIR), so only what changed is built again.
# usage: msi-packages.sh SOURCE_DIR MSI_FILE PACKAGES_DIR TREES_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: msi-packages.sh SOURCE_DIR MSI_FILE PACKAGES_DIR TREES_DIR}" && pwd)
first=${2:?}
packages=${3:?}
trees=${4:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
rm -rf "$packages"

[ -f "$first" ] || fail "no package at $first: build the msi target first"
version=$(msiinfo export "$first" Property | awk -F'\t' '$1 == "ProductVersion" { print $2 }' | tr -d '\r')
IFS=. read -r major minor patch <<<"$version"
next_version=$major.$((minor + 1)).0
company=$(msiinfo export "$first" Property | awk -F'\t' '$1 == "Manufacturer" { print $2 }' | tr -d '\r')

build_msi() { # tree, copy to, settings...
  local tree=$trees/$1 copy=$2
  shift 2
  local wanted
  wanted=$(printf '%s\n' "$@")
  if [ ! -f "$tree/CMakeCache.txt" ] || [ "$(cat "$tree/.tree-settings" 2>/dev/null)" != "$wanted" ]; then
    cmake -S "$source_dir" -B "$tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DKEYVANE_BUILD_TESTS=OFF "$@" >"$work/configure.log" || { cat "$work/configure.log"; fail "configuring"; }
    printf '%s' "$wanted" >"$tree/.tree-settings"
  fi
  cmake --build "$tree" --target msi -j 4 >"$work/build.log" || { cat "$work/build.log"; fail "building the msi"; }
  cp "$tree"/Keyvane-demo-"$next_version"-x64.msi "$copy"
}
mkdir -p "$packages"
cp "$first" "$packages/first.msi"
build_msi msi-next "$packages/next.msi" -DKEYVANE_VERSION="$next_version"
build_msi msi-rebuilt "$packages/rebuilt.msi" -DKEYVANE_VERSION="$next_version" -DKEYVANE_COMPANY_NAME="$company 重建"

# The released 1.0.0 wrote the install root to the registry but never read it back.
cp "$first" "$packages/first-without-search.msi"
for query in "DELETE FROM \`AppSearch\` WHERE \`Property\` = 'INSTALLROOT'" \
  "DELETE FROM \`RegLocator\` WHERE \`Signature_\` = 'RememberedInstallRoot'" \
  "DELETE FROM \`InstallExecuteSequence\` WHERE \`Action\` = 'KeepGivenInstallRoot' OR \`Action\` = 'UseGivenInstallRoot'" \
  "DELETE FROM \`InstallUISequence\` WHERE \`Action\` = 'KeepGivenInstallRoot' OR \`Action\` = 'UseGivenInstallRoot'" \
  "DELETE FROM \`CustomAction\` WHERE \`Action\` = 'KeepGivenInstallRoot' OR \`Action\` = 'UseGivenInstallRoot'"; do
  msibuild "$packages/first-without-search.msi" -q "$query" || fail "msibuild: $query"
done
! msiinfo export "$packages/first-without-search.msi" AppSearch | grep -q INSTALLROOT || fail "the search is still in first-without-search.msi"
echo "ok: packages of $version (also without the search), $next_version and $next_version rebuilt"

#!/usr/bin/env bash
# The MSI under Wine's msiexec (MsiInstallTest.cpp): this tree's package, the next version's, and
# that version rebuilt with other contents (another publisher), which msi-packages.sh built
# beforehand, outside the slot. The test runs in a Wine prefix of its own, a copy of the
# checkout's, on the display of the slot that CTest gave it, so that what it installs and removes
# touches no other test.
# usage: msi-install.sh SOURCE_DIR BUILD_DIR PACKAGES_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: msi-install.sh SOURCE_DIR BUILD_DIR PACKAGES_DIR}" && pwd)
build=$(cd "${2:?}" && pwd)
packages=${3:?}
source "$source_dir/scripts/wine-env.sh"
use_wine_slot
work=$(mktemp -d)
prefix=$work/prefix
cleanup() {
  WINEPREFIX=$prefix "$KEYVANE_WINESERVER" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

for package in first next rebuilt; do
  [ -f "$packages/$package.msi" ] || fail "no $package.msi in $packages: the release_msi_packages step did not build it"
done

cp -a "${KEYVANE_WINEPREFIX:-$KEYVANE_CHECKOUT_PREFIX}" "$prefix"
windows() { printf 'Z:%s' "${1//\//\\}"; }
status=0
KEYVANE_PRIVATE_WINEPREFIX="$prefix" \
  KEYVANE_MSI_FIRST="$(windows "$packages/first.msi")" KEYVANE_MSI_NEXT="$(windows "$packages/next.msi")" \
  KEYVANE_MSI_REBUILT="$(windows "$packages/rebuilt.msi")" \
  "$source_dir/scripts/wine-run.sh" "$(windows "$build/bin/msi_install_tests.exe")" >"$work/test.log" 2>&1 || status=$?
cat "$work/test.log"
# Every test ran and passed: none skipped, none failed, and the run reached its summary.
grep -q '^\[  PASSED  \] [1-9][0-9]* tests\?\.' "$work/test.log" || fail "the MSI tests did not run to their summary"
if grep -q '^\[  \(SKIPPED \|FAILED  \)\]' "$work/test.log"; then
  fail "some MSI tests were skipped or failed"
fi
exit "$status"

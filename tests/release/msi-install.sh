#!/usr/bin/env bash
# The MSI under Wine's msiexec (MsiInstallTest.cpp): this tree's package, the next version's,
# that version rebuilt with other contents (another publisher), and this tree's package as 1.0.0
# was built (without the search for the remembered folder), which msi-packages.sh built
# beforehand, outside the slot. The tests that FILTER selects (a googletest filter: one part of the
# program) run in a Wine prefix of their own, a copy of the checkout's, on the display of the slot
# that CTest gave it, so that what they install and remove touches no other test. Every test the
# filter selects must run and pass: none skipped, none failed.
# usage: msi-install.sh SOURCE_DIR BUILD_DIR PACKAGES_DIR FILTER
set -euo pipefail
source_dir=$(cd "${1:?usage: msi-install.sh SOURCE_DIR BUILD_DIR PACKAGES_DIR}" && pwd)
build=$(cd "${2:?}" && pwd)
packages=${3:?}
filter=${4:?usage: msi-install.sh SOURCE_DIR BUILD_DIR PACKAGES_DIR FILTER}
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

for package in first next rebuilt first-without-search; do
  [ -f "$packages/$package.msi" ] || fail "no $package.msi in $packages: the release_msi_packages step did not build it"
done

cp -a "${KEYVANE_WINEPREFIX:-$KEYVANE_CHECKOUT_PREFIX}" "$prefix"
windows() { printf 'Z:%s' "${1//\//\\}"; }
status=0
KEYVANE_PRIVATE_WINEPREFIX="$prefix" \
  KEYVANE_MSI_FIRST="$(windows "$packages/first.msi")" KEYVANE_MSI_NEXT="$(windows "$packages/next.msi")" \
  KEYVANE_MSI_REBUILT="$(windows "$packages/rebuilt.msi")" \
  KEYVANE_MSI_FIRST_WITHOUT_SEARCH="$(windows "$packages/first-without-search.msi")" \
  "$source_dir/scripts/wine-run.sh" "$(windows "$build/bin/msi_install_tests.exe")" --gtest_filter="$filter" \
  >"$work/test.log" 2>&1 || status=$?
cat "$work/test.log"
# As many passed as were selected to run, and not one skipped or failed.
ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$work/test.log")
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$work/test.log")
[ "$status" -eq 0 ] || fail "the MSI tests exited $status"
[ -n "$ran" ] && [ "$ran" -gt 0 ] || fail "no MSI test ran for the filter $filter"
[ "$passed" = "$ran" ] || fail "$ran MSI tests ran, ${passed:-none} passed"
! grep -q '^\[  SKIPPED \]' "$work/test.log" || fail "MSI tests were skipped"
! grep -q '^\[  FAILED  \]' "$work/test.log" || fail "MSI tests failed"
echo "ok: all $ran MSI tests of $filter ran and passed"

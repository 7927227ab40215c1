#!/usr/bin/env bash
# The dialog opens centred on the work area at 96 and at 144 DPI. Changes the test prefix's
# LogPixels, so it runs in a slot of its own; the prefix is set back to 96 DPI at the end.
# usage: centring-at-dpi.sh E2E_FRAMEWORK_TESTS_EXE
set -euo pipefail
tests_exe=${1:?usage: centring-at-dpi.sh E2E_FRAMEWORK_TESTS_EXE}
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../scripts/wine-run.sh"
# The slot's prefix and display when the test has one.
source "$here/../../scripts/wine-env.sh"
use_wine_slot
log_dir=$(mktemp -d)

trap 'keyvane_set_dpi 96; rm -rf "$log_dir"' EXIT

failed=0
for dpi in 96 144; do
  keyvane_set_dpi "$dpi"
  if KEYVANE_EXPECTED_DPI=$dpi "$wine_run" "$tests_exe" --gtest_filter='FrameworkBehaviour.DialogOpensCentred*' >"$log_dir/$dpi.log" 2>&1; then
    echo "ok: centred at $dpi DPI"
  else
    echo "FAILED: not centred at $dpi DPI"
    cat "$log_dir/$dpi.log"
    failed=1
  fi
done
exit "$failed"

#!/usr/bin/env bash
# The identifier field's font height at several display resolutions. Changes the test prefix's
# LogPixels, so it runs in a slot of its own; the prefix is set back to 96 DPI at the end.
# usage: font-height-at-dpi.sh E2E_TEST_EXE
set -euo pipefail
tests_exe=${1:?usage: font-height-at-dpi.sh E2E_TEST_EXE}
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../scripts/wine-run.sh"
# The slot's prefix and display when the test has one.
source "$here/../../scripts/wine-env.sh"
use_wine_slot

trap 'keyvane_set_dpi 96' EXIT

failed=0
#   dpi  height: truncation of (float)(dpi / 96) * 18
for row in "96 18" "120 22" "144 27" "192 36" "112 20" "160 29"; do
  read -r dpi height <<<"$row"
  keyvane_set_dpi "$dpi"
  if KEYVANE_EXPECTED_FONT_HEIGHT=$height "$wine_run" "$tests_exe" --gtest_filter='DialogFont.*' >"${TMPDIR:-/tmp}/font-$dpi.log" 2>&1; then
    echo "ok: $dpi DPI gives a font height of $height"
  else
    echo "FAILED: $dpi DPI should give a font height of $height"
    grep -E 'Failure|Which is|log:' "${TMPDIR:-/tmp}/font-$dpi.log" || true
    failed=1
  fi
done
exit "$failed"

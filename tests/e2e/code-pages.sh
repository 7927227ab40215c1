#!/usr/bin/env bash
# Keyvane under other ANSI code pages. A Wine program takes its page from the Unix locale it
# inherits, which a Windows program cannot set for its children: the end-to-end program runs
# once per locale, with the tests that the filter names (rows of another page skip themselves).
# usage: code-pages.sh E2E_TESTS_EXE [GTEST_FILTER]
set -euo pipefail
tests_exe=${1:?usage: code-pages.sh E2E_TESTS_EXE [GTEST_FILTER]}
filter=${2:-AnsiCodePage.*}
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../scripts/wine-run.sh"
# The slot's prefix and display when the test has one.
source "$here/../../scripts/wine-slot.sh"
use_wine_slot
log_dir=$(mktemp -d)
trap 'rm -rf "$log_dir"' EXIT

failed=0
#   locale       ANSI code page
for row in "zh_CN.UTF-8 936" "en_US.UTF-8 1252" "ja_JP.UTF-8 932"; do
  read -r locale page <<<"$row"
  log="$log_dir/$page.log"
  if KEYVANE_LC_ALL=$locale KEYVANE_EXPECTED_CODE_PAGE=$page "$wine_run" "$tests_exe" --gtest_filter="$filter" >"$log" 2>&1; then
    echo "ok: $locale, code page $page"
  else
    echo "FAILED: $locale, code page $page"
    cat "$log"
    failed=1
  fi
done
exit "$failed"

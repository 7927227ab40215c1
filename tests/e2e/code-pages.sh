#!/usr/bin/env bash
# Keyvane under another ANSI code page. A Wine program takes its page from the Unix locale it
# inherits, which a Windows program cannot set for its children: the end-to-end program runs in
# the given locale, with the tests that the filter names (rows of another page skip themselves).
# CTest runs it once per page (keyvane_add_code_page_tests), each in a test of its own.
# usage: code-pages.sh LOCALE CODE_PAGE E2E_TESTS_EXE [GTEST_FILTER]
set -euo pipefail
usage="usage: code-pages.sh LOCALE CODE_PAGE E2E_TESTS_EXE [GTEST_FILTER]"
locale=${1:?$usage}
page=${2:?$usage}
tests_exe=${3:?$usage}
filter=${4:-AnsiCodePage.*}
here=$(cd "$(dirname "$0")" && pwd)
# The slot's prefix and display when the test has one.
source "$here/../../scripts/wine-env.sh"
use_wine_slot
KEYVANE_LC_ALL=$locale KEYVANE_EXPECTED_CODE_PAGE=$page exec "$here/../../scripts/wine-run.sh" "$tests_exe" --gtest_filter="$filter"

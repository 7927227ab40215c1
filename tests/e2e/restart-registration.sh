#!/usr/bin/env bash
# The program registers once for a restart by the system, without arguments. Wine keeps no such
# registration, but its trace of the call names it: the trace goes to the standard error of the
# test program, whose dialog runs inherit it.
# usage: restart-registration.sh E2E_TEST_EXE
set -euo pipefail
tests_exe=${1:?usage: restart-registration.sh E2E_TEST_EXE}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env.sh"
use_wine_slot

trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
if ! WINEDEBUG=fixme+process "$here/../../scripts/wine-run.sh" "$tests_exe" \
  --gtest_filter='RestartTrace.*' >/dev/null 2>"$trace"; then
  echo "FAILED: the dialog did not open and close cleanly"
  cat "$trace"
  exit 1
fi
registrations=$(grep -c -F 'fixme:process:RegisterApplicationRestart ((null),0)' "$trace" || true)
if [ "$registrations" -ne 1 ]; then
  echo "FAILED: the program registered for a restart without arguments $registrations times, not once; its trace:"
  grep -F 'RegisterApplicationRestart' "$trace" || echo "(no RegisterApplicationRestart at all)"
  exit 1
fi
echo "ok: one restart registration without arguments"

#!/usr/bin/env bash
# Keyvane at a path of exactly 260 UTF-16 units, one more than the MAX_PATH buffer holds beside
# its NUL, with the stand-in beside it, in every directory that a cut path could name, and in
# the current directory under both of the names a relative path would have: nothing may be
# loaded, and the message shows.
# Started from the Unix side, since Windows' CreateProcess takes no path this long.
# usage: long-path.sh BIN_DIR E2E_FAULT_TESTS_EXE
set -euo pipefail
bin=${1:?usage: long-path.sh BIN_DIR E2E_FAULT_TESTS_EXE}
tests_exe=${2:?}
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../scripts/wine-run.sh"
# The slot's prefix and display when the test has one.
source "$here/../../scripts/wine-env.sh"
use_wine_slot

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# Wine names the Unix path Z:\... to the program: 2 units more than the Unix path.
exe_units() { echo $((2 + ${#1} + ${#2})); }
dir="$root"
while [ "$(exe_units "$dir" /Keyvane.exe)" -lt 200 ]; do
  dir="$dir/segment-of-a-deep-install-tree"
  mkdir -p "$dir"
  cp "$bin/liblthasp.dll" "$dir/"
done
pad=$((260 - $(exe_units "$dir" /Keyvane.exe) - 1))
dir="$dir/$(printf 'p%.0s' $(seq 1 "$pad"))"
mkdir -p "$dir"
cp "$bin/liblthasp.dll" "$dir/"
[ "$(exe_units "$dir" /Keyvane.exe)" -eq 260 ] || { echo "the path is not 260 units long"; exit 1; }
cp "$bin/Keyvane.exe" "$dir/"
start="$root/start"
mkdir -p "$start/application/dlls/x64"
cp "$bin/liblthasp.dll" "$start/"
cp "$bin/liblthasp.dll" "$start/application/dlls/x64/"
log="$root/runtime-log.txt"
: >"$log"

(cd "$start" && export LTHASP_STANDIN_LOG="Z:${log//\//\\}" && exec "$wine_run" "$dir/Keyvane.exe") &
program=$!
status=0
KEYVANE_ATTACH_LOG="Z:${log//\//\\}" "$wine_run" "$tests_exe" --gtest_filter='LongExecutablePath.*' || status=$?
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
exit "$status"

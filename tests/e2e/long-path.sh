#!/usr/bin/env bash
# Keyvane in a directory whose path is longer than 259 bytes, with the stand-in beside it, in
# every directory that a cut path could name, and in the current directory under both of the
# names a relative path would have: nothing may be loaded, and the message shows.
# Started from the Unix side, since Windows' CreateProcess takes no path this long.
# usage: long-path.sh BIN_DIR E2E_FAULT_TESTS_EXE
set -euo pipefail
bin=${1:?usage: long-path.sh BIN_DIR E2E_FAULT_TESTS_EXE}
tests_exe=${2:?}
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../scripts/wine-run.sh"
# The slot's prefix and display when the test has one.
source "$here/../../scripts/wine-slot.sh"
use_wine_slot

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dir="$root"
while [ "${#dir}" -lt 300 ]; do
  dir="$dir/segment-of-a-deep-install-tree"
  mkdir -p "$dir"
  cp "$bin/liblthasp.dll" "$dir/"
done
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

#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the native preset (platform-free
# code under ASan and UBSan), the fuzz smoke runs, and the Windows preset (everything under
# Wine, windows in Xvfb). The three presets' tests run side by side; the Windows tests that open
# windows run in parallel slots, each an Xvfb display and a Wine prefix of its own.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
scripts/install-deps.sh

# The presets read it: warnings are errors in CI.
if [ -n "${CI:-}" ]; then
  export KEYVANE_WARNINGS_AS_ERRORS=ON
else
  export KEYVANE_WARNINGS_AS_ERRORS=${KEYVANE_WARNINGS_AS_ERRORS:-OFF}
fi

# The display of the Windows tests that open none of their own (start_private_xvfb's trap is
# replaced by the one below, which ends it too).
source scripts/wine-env.sh
start_private_xvfb

logs=$(mktemp -d)
background=() background_names=()
cleanup() {
  local pid
  for pid in "${background[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  # The fixtures stop the slots and the Wine server; this is for a run that was cut short.
  local slots
  slots=$(keyvane_slots_dir build/windows)
  if [ -d "$slots" ]; then
    scripts/test-slots.sh stop "$slots" >/dev/null 2>&1 || true
  fi
  WINEPREFIX=$KEYVANE_CHECKOUT_PREFIX "$KEYVANE_WINESERVER" -k 2>/dev/null || true
  kill "$KEYVANE_XVFB_PID" 2>/dev/null || true
  rm -rf "$logs"
}
trap cleanup EXIT

echo "== configure and build: native, fuzz, windows"
for preset in native fuzz windows; do
  cmake --workflow --preset "$preset"
done

# The native tests and the fuzz smoke runs (30 s of two processes) need no display: they run
# while the Windows tests do, and their output follows theirs.
run_in_background() { # name, what it prints, command...
  local name=$1 title=$2
  shift 2
  (
    echo "== $title"
    "$@"
  ) >"$logs/$name.log" 2>&1 &
  background+=($!)
  background_names+=("$name")
}
run_in_background native "native: platform-free code with ASan and UBSan" ctest --preset native
run_in_background fuzz "fuzz: libFuzzer smoke runs over the answer parsing (also against a plain reading of its rules) and the install-root walk" ctest --preset fuzz

echo "== windows: Windows programs under Wine"
windows_status=0
ctest --preset windows || windows_status=$?

status=$windows_status
for index in "${!background[@]}"; do
  name=${background_names[$index]}
  part_status=0
  wait "${background[$index]}" || part_status=$?
  cat "$logs/$name.log"
  [ "$part_status" -eq 0 ] || status=$part_status
done
background=()
exit "$status"

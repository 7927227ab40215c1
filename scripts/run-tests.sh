#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the native preset (platform-free
# code under ASan and UBSan), the fuzz smoke runs, and the Windows preset (everything under
# Wine, windows in Xvfb).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
scripts/install-deps.sh

strict=()
if [ -n "${CI:-}" ]; then
  strict=(-DKEYVANE_WARNINGS_AS_ERRORS=ON)
fi

echo "== native: platform-free code with ASan and UBSan"
cmake --preset native "${strict[@]}" >/dev/null
cmake --build --preset native
ctest --preset native

echo "== fuzz: libFuzzer smoke runs over the answer parsing (also against a plain reading of its rules) and the install-root walk"
cmake --preset fuzz "${strict[@]}" >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz

echo "== windows: Windows programs under Wine"
cmake --preset windows "${strict[@]}" >/dev/null
cmake --build --preset windows
source scripts/xvfb.sh
start_private_xvfb
ctest --preset windows

#!/usr/bin/env bash
# Builds Keyvane and opens its dialog under Wine with the stand-in key runtime (one key by
# default; see the README for its settings). On a desktop it opens on your display; without
# one it runs under Xvfb, saves a screenshot and prints its path.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
scripts/install-deps.sh
# A build tree of its own, always with the demo vendor code (which the stand-in accepts) unless
# KEYVANE_VENDOR_CODE_FILE names another.
cmake --preset demo ${KEYVANE_VENDOR_CODE_FILE:+"-DKEYVANE_VENDOR_CODE_FILE=$KEYVANE_VENDOR_CODE_FILE"} >/dev/null
cmake --build --preset demo

demo=build/demo/run
mkdir -p "$demo"
cp build/demo/bin/Keyvane.exe build/demo/bin/liblthasp.dll "$demo/"
export WINEPREFIX="$repo/build/wineprefix"
export KEYVANE_WINEPREFIX="$WINEPREFIX"
scripts/wine-prefix.sh "$WINEPREFIX" >/dev/null

if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "opening the dialog on $DISPLAY; close it to end"
  exec scripts/wine-run.sh "$demo/Keyvane.exe"
fi

source scripts/xvfb.sh
start_private_xvfb
# A Wine desktop window draws the caption, which bare Xvfb (no window manager) would not.
scripts/wine-run.sh explorer /desktop=Keyvane,520x260 "$demo/Keyvane.exe" &
runner=$!
for _ in $(seq 1 100); do
  xdotool search --name 'Keyvane - Wine' >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 2
mkdir -p artifacts
shot="$repo/artifacts/demo-dialog.png"
import -window root -crop 520x260+0+0 "$shot" 2>/dev/null || import -window root "$shot"
/usr/lib/wine/wineserver64 -k || true
wait "$runner" 2>/dev/null || true
echo "no display: ran under Xvfb; screenshot: $shot"

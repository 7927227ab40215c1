#!/usr/bin/env bash
# Builds Keyvane and opens its dialog under Wine with the stand-in key runtime (one key by
# default; see docs/DEVELOPING.md for its settings). On a desktop it opens on your display; without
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
desktop=Keyvane size=520x260
scripts/wine-run.sh explorer "/desktop=$desktop,$size" "$demo/Keyvane.exe" &
runner=$!
window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --name "^$desktop - " 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.2
done
sleep 2
# There the dialog is drawn with an inactive caption until a program on the same desktop
# activates it, as the README's pictures are taken (tests/e2e/screenshots.sh).
cp build/demo/bin/e2e_activate_window.exe "$demo/"
report="$repo/$demo/active.txt"
rm -f "$report"
scripts/wine-run.sh explorer "/desktop=$desktop,$size" "$demo/e2e_activate_window.exe" "Z:${report//\//\\}" >/dev/null 2>&1 || true
for _ in $(seq 1 50); do
  [ -s "$report" ] && break
  sleep 0.2
done
state=$(tr -d "\r" <"$report" 2>/dev/null || echo "no report")
sleep 1
mkdir -p artifacts
shot="$repo/artifacts/demo-dialog.png"
if [ -n "$window" ]; then
  import -window "$window" "$shot"
else
  import -window root -crop "$size+0+0" "$shot"
fi
/usr/lib/wine/wineserver64 -k || true
wait "$runner" 2>/dev/null || true
if [ "$state" != active ]; then
  echo "warning: the dialog could not be activated ($state); its caption shows inactive" >&2
fi
echo "no display: ran under Xvfb; screenshot: $shot"

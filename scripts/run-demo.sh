#!/usr/bin/env bash
# Builds Keyvane and opens its dialog under Wine with the stand-in key runtime (one key by
# default; see docs/DEVELOPING.md for its settings), or with no runtime at all when
# KEYVANE_DEMO_NO_RUNTIME=1. On a desktop it opens on your display; without one it runs under
# Xvfb, saves a screenshot, and prints its path and what the dialog showed.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
scripts/install-deps.sh
# A build tree of its own, always with the demo vendor code (which the stand-in accepts) unless
# KEYVANE_VENDOR_CODE_FILE names another.
cmake --preset demo ${KEYVANE_VENDOR_CODE_FILE:+"-DKEYVANE_VENDOR_CODE_FILE=$KEYVANE_VENDOR_CODE_FILE"} >/dev/null
cmake --build --preset demo

demo=build/demo/run
rm -rf "$demo"
mkdir -p "$demo"
cp build/demo/bin/Keyvane.exe "$demo/"
if [ "${KEYVANE_DEMO_NO_RUNTIME:-0}" = 1 ]; then
  echo "KEYVANE_DEMO_NO_RUNTIME=1: no key runtime beside the program"
else
  cp build/demo/bin/liblthasp.dll "$demo/"
fi
source scripts/wine-env.sh
export WINEPREFIX=$KEYVANE_CHECKOUT_PREFIX
export KEYVANE_WINEPREFIX="$WINEPREFIX"
scripts/wine-prefix.sh "$WINEPREFIX" >/dev/null

if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "opening the dialog on $DISPLAY; close it to end"
  exec scripts/wine-run.sh "$demo/Keyvane.exe"
fi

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
cp build/demo/bin/activate_dialog.exe "$demo/"
report="$repo/$demo/active.txt"
rm -f "$report"
scripts/wine-run.sh explorer "/desktop=$desktop,$size" "$demo/activate_dialog.exe" "Z:${report//\//\\}" >/dev/null 2>&1 || true
for _ in $(seq 1 50); do
  [ -s "$report" ] && break
  sleep 0.2
done
state=$(head -n 1 "$report" 2>/dev/null | tr -d "\r")
state=${state:-no report}
shown=$(sed -n 2p "$report" 2>/dev/null | tr -d "\r")
sleep 1
mkdir -p artifacts
shot="$repo/artifacts/demo-dialog.png"
if [ -n "$window" ]; then
  import -window "$window" "$shot"
else
  import -window root -crop "$size+0+0" "$shot"
fi
"$KEYVANE_WINESERVER" -k || true
wait "$runner" 2>/dev/null || true
if [ "$state" != active ]; then
  echo "warning: the dialog could not be activated ($state); its caption shows inactive" >&2
fi
echo "no display: ran under Xvfb; screenshot: $shot"
case "$shown" in
  "number "*) echo "the dialog showed the number ${shown#number }" ;;
  "message "*) echo "the dialog showed the information message: ${shown#message }" ;;
  *) echo "what the dialog showed could not be read (${shown:-no report})" ;;
esac

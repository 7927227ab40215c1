#!/usr/bin/env bash
# The README's pictures: the dialog with one key and the information message, on a Wine desktop
# (which draws the captions and, with fonts-wine, the caption buttons that bare Xvfb leaves
# out), the window active, cropped to the window with a small margin; at 96 DPI and at 144 DPI.
# Checks that the window was found and activated, that the picture is not blank and that it
# holds no time of its own. Changes the prefix's LogPixels, so it runs in a slot of its own; the
# prefix is set back to 96 DPI at the end.
# usage: screenshots.sh BIN_DIR OUT_DIR
set -euo pipefail
bin=${1:?usage: screenshots.sh BIN_DIR OUT_DIR}
out=${2:?}
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../scripts/wine-run.sh"
# The slot's prefix and display when the test has one.
source "$here/../../scripts/wine-env.sh"
use_wine_slot
mkdir -p "$out"
stage=$(mktemp -d)
cp "$bin/Keyvane.exe" "$bin/liblthasp.dll" "$bin/activate_dialog.exe" "$stage/"

# The caption buttons are glyphs of Wine's Marlett font; without it the close box is a letter.
if [ ! -f /usr/share/wine/fonts/marlett.ttf ]; then
  echo "fonts-wine is missing: the caption buttons would show as letters (bash scripts/install-deps.sh)"
  exit 1
fi

trap 'keyvane_set_dpi 96; rm -rf "$stage"' EXIT

# Ends the program on its Wine desktop and waits for the desktop to close. taskkill has once been
# seen to return with the program still running (under heavy load): it is asked again, and as a
# last resort this slot's own Wine server is ended, so the test never waits for ever.
end_program() { # runner
  local runner=$1
  for _ in $(seq 1 20); do
    "$wine_run" taskkill /f /im Keyvane.exe >/dev/null 2>&1 || true
    for _ in $(seq 1 10); do
      kill -0 "$runner" 2>/dev/null || { wait "$runner" 2>/dev/null || true; return 0; }
      sleep 0.1
    done
  done
  echo "the program did not end when asked: ending this prefix's Wine server"
  "$KEYVANE_WINESERVER" -k 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
}

shoot() { # name keys
  local name=$1 keys=$2 desktop="kv-$1" size=900x600
  LTHASP_STANDIN_KEYS=$keys "$wine_run" explorer "/desktop=$desktop,$size" "$stage/Keyvane.exe" &
  local runner=$! window=""
  for _ in $(seq 1 100); do
    window=$(xdotool search --name "^$desktop - " 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.2
  done
  if [ -z "$window" ]; then
    echo "FAILED: no Wine desktop window for $name"
    kill "$runner" 2>/dev/null || true
    return 1
  fi
  sleep 2 # let the dialog (and the message) open and draw
  # A program started on the same desktop activates the window there.
  local report="$stage/$name-active.txt" state
  "$wine_run" explorer "/desktop=$desktop,$size" "$stage/activate_dialog.exe" "Z:${report//\//\\}" >/dev/null 2>&1 || true
  for _ in $(seq 1 50); do
    [ -s "$report" ] && break
    sleep 0.2
  done
  state=$(head -n 1 "$report" 2>/dev/null | tr -d "\r")
  state=${state:-no report}
  if [ "$state" != active ]; then
    echo "FAILED: $name: the window could not be activated ($state)"
    end_program "$runner"
    return 1
  fi
  sleep 1
  local full="$stage/$name-full.png" shot="$out/$name.png"
  import -window "$window" "$full"
  end_program "$runner"

  # Cropped to what differs from the desktop's plain background, with a margin of it.
  local background
  background=$(convert "$full" -format '%[pixel:p{0,0}]' info:)
  # Without PNG time chunks (tIME, date:create, date:modify), so that retaking an unchanged
  # picture gives the same file and leaves the tree clean.
  crop() { convert "$1" -fuzz 3% -trim +repage -bordercolor "$background" -border 12 -define png:exclude-chunks=date,time "$2"; }
  crop "$full" "$shot"
  sleep 1.1
  cp "$full" "$stage/$name-again.png"
  crop "$stage/$name-again.png" "$stage/$name-again-cropped.png"
  if ! cmp -s "$shot" "$stage/$name-again-cropped.png"; then
    echo "FAILED: $name: the same picture written a second later is another file (a time in it?)"
    return 1
  fi
  local width height colours
  read -r width height colours < <(identify -format '%w %h %k\n' "$shot")
  if [ "$width" -ge 900 ] || [ "$height" -ge 600 ] || [ "$width" -lt 200 ] || [ "$height" -lt 100 ]; then
    echo "FAILED: $name: no window on the desktop, or more than one ($width x $height after cropping)"
    return 1
  fi
  if [ "$colours" -lt 32 ]; then
    echo "FAILED: $name: the picture is nearly blank ($colours colours)"
    return 1
  fi
  echo "picture: $shot ($width x $height)"
}

failed=0
keyvane_set_dpi 96
shoot dialog-one-key 27182818 || failed=1
shoot message-no-key "" || failed=1
keyvane_set_dpi 144
shoot dialog-one-key-144dpi 27182818 || failed=1
shoot message-no-key-144dpi "" || failed=1
exit "$failed"

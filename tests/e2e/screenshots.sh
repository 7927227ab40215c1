#!/usr/bin/env bash
# Screenshots of the dialog with one key and of the information message, as test artifacts.
# A Wine desktop window draws the captions that bare Xvfb would leave out.
# usage: screenshots.sh BIN_DIR ARTIFACT_DIR
set -euo pipefail
bin=${1:?usage: screenshots.sh BIN_DIR ARTIFACT_DIR}
artifacts=${2:?}
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../scripts/wine-run.sh"
export WINEPREFIX=${KEYVANE_WINEPREFIX:?}
mkdir -p "$artifacts"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$bin/Keyvane.exe" "$bin/liblthasp.dll" "$stage/"

shoot() { # name keys
  local name=$1 keys=$2 desktop="kv-$1"
  LTHASP_STANDIN_KEYS=$keys "$wine_run" explorer "/desktop=$desktop,480x240" "$stage/Keyvane.exe" &
  local runner=$!
  local window=""
  for _ in $(seq 1 100); do
    window=$(xdotool search --name "$desktop - Wine" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "no Wine desktop window for $name"; kill "$runner"; return 1; }
  sleep 2.5 # let the dialog (and the message) draw
  import -window "$window" "$artifacts/$name.png"
  "$wine_run" taskkill /f /im Keyvane.exe >/dev/null 2>&1 || true
  wait "$runner" || true
  echo "screenshot: $artifacts/$name.png"
}

shoot dialog-one-key 27182818
shoot message-no-key ""

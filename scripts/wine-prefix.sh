#!/usr/bin/env bash
# Creates the Wine prefix that the tests, the demo and the benchmark run in, once: a fresh
# prefix at 96 DPI. Several callers may ask at the same time; one makes it, the others wait.
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh PREFIX}
if [ -f "$prefix/.keyvane-ready" ]; then
  exit 0
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-env.sh"
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ -f "$prefix/.keyvane-ready" ]; then
  exit 0
fi
rm -rf "$prefix"
export WINEPREFIX=$prefix
log="$prefix.log"
# Making a prefix prints Wine's own chatter (rundll32 c0000135 and more): keep it in the log
# and show it only when the prefix could not be made.
if ! { "$here/wine-run.sh" wineboot -i &&
  "$here/wine-run.sh" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f &&
  "$KEYVANE_WINESERVER" -w; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "could not make the Wine prefix $prefix (its log: $log)" >&2
  exit 1
fi
# Debian's Wine does not look in fonts-wine's folder: without its Marlett the caption buttons
# are drawn as letters. A prefix's own font folder is always searched.
if [ -d /usr/share/wine/fonts ]; then
  cp -n /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/"
fi
touch "$prefix/.keyvane-ready"
echo "wine prefix ready: $prefix"

#!/usr/bin/env bash
# Creates the Wine prefix that the tests run in, once: a fresh prefix at 96 DPI.
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh PREFIX}
if [ -f "$prefix/.keyvane-ready" ]; then
  exit 0
fi
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX=$prefix
"$here/wine-run.sh" wineboot -i
"$here/wine-run.sh" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null
/usr/lib/wine/wineserver64 -w
touch "$prefix/.keyvane-ready"
echo "wine prefix ready: $prefix"

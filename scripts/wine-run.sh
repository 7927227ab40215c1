#!/usr/bin/env bash
# Runs a Windows program under Wine in the checkout's prefix (KEYVANE_WINEPREFIX or WINEPREFIX),
# quietly and in the GBK code page (KEYVANE_LC_ALL chooses another locale).
# Wine's helper processes inherit and keep the standard handles of whoever started them, so a
# pipe from ctest would never close: the program writes to files that are copied out afterwards.
set -u
: "${WINEPREFIX:=${KEYVANE_WINEPREFIX:?set KEYVANE_WINEPREFIX or WINEPREFIX}}"
export WINEPREFIX
# Under ctest without a DISPLAY, the x_display fixture's private Xvfb.
if [ -z "${DISPLAY:-}" ] && [ -n "${KEYVANE_DISPLAY_FILE:-}" ] && [ -s "$KEYVANE_DISPLAY_FILE" ]; then
  read -r DISPLAY _ <"$KEYVANE_DISPLAY_FILE"
  export DISPLAY
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
# env, not export: the locale need not exist on the Linux side, and bash would warn.
env LC_ALL="${KEYVANE_LC_ALL:-zh_CN.UTF-8}" /usr/lib/wine/wine64 "$@" </dev/null >"$out" 2>"$err"
status=$?
cat "$out"
cat "$err" >&2
exit "$status"

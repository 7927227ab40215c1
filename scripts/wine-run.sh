#!/usr/bin/env bash
# Runs a Windows program under Wine in the test's slot or the checkout's prefix (use_wine_slot),
# quietly and in the GBK code page (KEYVANE_LC_ALL chooses another locale).
# Wine's helper processes inherit and keep the standard handles of whoever started them, so a
# pipe from ctest would never close: the program writes to files that are copied out afterwards.
set -u
# The test's slot (its own display and prefix) when CTest gave it one, else the checkout's prefix.
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
use_wine_slot || exit 1
private_display=""
if [ -z "${DISPLAY:-}" ]; then
  # Run by hand without a display: one of its own for this run, which ends with it.
  start_xvfb || { echo "wine-run.sh: the program may open windows, and there is no DISPLAY and no Xvfb" >&2; exit 1; }
  export DISPLAY=$KEYVANE_XVFB_DISPLAY
  private_display=$KEYVANE_XVFB_PID
  echo "wine-run.sh: no DISPLAY set: the program runs on a private Xvfb, $DISPLAY" >&2
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

out=$(mktemp) err=$(mktemp)
cleanup() {
  rm -f "$out" "$err"
  if [ -n "$private_display" ]; then
    # Wine's helper programs keep the display open: end them with their server first.
    "$KEYVANE_WINESERVER" -k 2>/dev/null || true
    kill "$private_display" 2>/dev/null || true
  fi
}
trap cleanup EXIT
# env, not export: the locale need not exist on the Linux side, and bash would warn.
env LC_ALL="${KEYVANE_LC_ALL:-zh_CN.UTF-8}" "$KEYVANE_WINE" "$@" </dev/null >"$out" 2>"$err"
status=$?
cat "$out"
cat "$err" >&2
exit "$status"

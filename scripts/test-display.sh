#!/usr/bin/env bash
# The X display that the Windows tests' windows open on, as a CTest fixture.
#   test-display.sh start STATE_FILE   with DISPLAY set, checks that it answers; without,
#                                      starts a private Xvfb and writes its display to STATE_FILE
#   test-display.sh stop STATE_FILE    stops the Xvfb that start began, and the Wine server
#                                      that used it (KEYVANE_WINEPREFIX)
# scripts/wine-run.sh takes the display from STATE_FILE (KEYVANE_DISPLAY_FILE) when DISPLAY is unset.
set -euo pipefail
action=${1:?usage: test-display.sh start|stop STATE_FILE}
state=${2:?usage: test-display.sh start|stop STATE_FILE}
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

answers() { DISPLAY=$1 xdotool getdisplaygeometry >/dev/null 2>&1; }

case "$action" in
start)
  rm -f "$state"
  if [ -n "${DISPLAY:-}" ]; then
    if answers "$DISPLAY"; then
      echo "windows open on DISPLAY=$DISPLAY"
      exit 0
    fi
    echo "DISPLAY=$DISPLAY is set, but no X server answers there: unset DISPLAY to let the tests start Xvfb, or start that server" >&2
    exit 1
  fi
  start_xvfb || { echo "no X display for the Windows tests: DISPLAY is unset and no private Xvfb could be started" >&2; exit 1; }
  echo "$KEYVANE_XVFB_DISPLAY $KEYVANE_XVFB_PID" >"$state"
  echo "no DISPLAY set: windows open on a private Xvfb, $KEYVANE_XVFB_DISPLAY"
  ;;
stop)
  [ -f "$state" ] || exit 0
  read -r display pid <"$state"
  if [ -n "${KEYVANE_WINEPREFIX:-}" ]; then
    # Wine's helper programs keep the display open: end them with their server.
    WINEPREFIX=$KEYVANE_WINEPREFIX "$KEYVANE_WINESERVER" -k 2>/dev/null || true
  fi
  kill "$pid" 2>/dev/null || true
  rm -f "$state"
  echo "stopped the private Xvfb $display"
  ;;
*)
  echo "usage: test-display.sh start|stop STATE_FILE" >&2
  exit 2
  ;;
esac

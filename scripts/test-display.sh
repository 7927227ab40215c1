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
  if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "no X display for the Windows tests: DISPLAY is unset and Xvfb or xdotool is missing (bash scripts/install-deps.sh installs them)" >&2
    exit 1
  fi
  for number in $(seq 90 190); do
    [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ] && continue
    # Its own session, so that it outlives this fixture step; the stop step ends it.
    setsid Xvfb ":${number}" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 50); do
      if answers ":${number}"; then
        echo ":${number} ${pid}" >"$state"
        echo "no DISPLAY set: windows open on a private Xvfb, :${number}"
        exit 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
  done
  echo "no X display for the Windows tests: DISPLAY is unset and Xvfb could not be started on any of :90 to :190" >&2
  exit 1
  ;;
stop)
  [ -f "$state" ] || exit 0
  read -r display pid <"$state"
  if [ -n "${KEYVANE_WINEPREFIX:-}" ]; then
    # Wine's helper programs keep the display open: end them with their server.
    WINEPREFIX=$KEYVANE_WINEPREFIX /usr/lib/wine/wineserver64 -k 2>/dev/null || true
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

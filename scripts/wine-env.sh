# Sourced by every script that runs Windows programs: the one description of how this checkout
# reaches Wine and an X display.
#
#   KEYVANE_WINE, KEYVANE_WINESERVER   Wine's loader and server. Debian's wine64 package puts neither
#                                      on PATH; set these to use another Wine.
#   KEYVANE_CHECKOUT_PREFIX            the checkout's Wine prefix, which the tests, the demo and the
#                                      benchmark share (made by scripts/wine-prefix.sh)
#   keyvane_slots_dir BUILD_DIR        the folder of a build tree's test slots (scripts/test-slots.sh)
#   start_xvfb, start_private_xvfb     an X server for Wine's windows
#   use_wine_slot                      WINEPREFIX and DISPLAY of the place a test runs in
#   keyvane_set_dpi DPI                the display resolution of the current WINEPREFIX
# CMake reads the prefix and the slots' folder from here too (cmake/Testing.cmake).

KEYVANE_WINE=${KEYVANE_WINE:-/usr/lib/wine/wine64}
KEYVANE_WINESERVER=${KEYVANE_WINESERVER:-/usr/lib/wine/wineserver64}
keyvane_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
KEYVANE_CHECKOUT_PREFIX=$(dirname "$keyvane_scripts")/build/wineprefix
export KEYVANE_WINE KEYVANE_WINESERVER

keyvane_slots_dir() { # build tree
  printf '%s\n' "$1/wine-slots"
}

# start_xvfb: starts Xvfb in a session of its own (so that it outlives the step that started
# it) and waits until it answers; sets KEYVANE_XVFB_DISPLAY (":N") and KEYVANE_XVFB_PID. Xvfb
# picks a free display number itself and writes it to a descriptor (-displayfd): two starts at
# the same time cannot take the same number.
start_xvfb() {
  local fifo display tries
  if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "no X display: Xvfb or xdotool is missing (bash scripts/install-deps.sh installs them)" >&2
    return 1
  fi
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/keyvane-displayfd.XXXXXX")
  mkfifo "$fifo"
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
  KEYVANE_XVFB_PID=$!
  if ! read -r -t 10 display <"$fifo" || [ -z "$display" ]; then
    rm -f "$fifo"
    kill "$KEYVANE_XVFB_PID" 2>/dev/null || true
    echo "Xvfb did not start" >&2
    return 1
  fi
  rm -f "$fifo"
  KEYVANE_XVFB_DISPLAY=":$display"
  for tries in $(seq 1 50); do
    DISPLAY=$KEYVANE_XVFB_DISPLAY xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  kill "$KEYVANE_XVFB_PID" 2>/dev/null || true
  echo "the display $KEYVANE_XVFB_DISPLAY does not answer" >&2
  return 1
}

# start_private_xvfb: for a script's own run: starts one, exports DISPLAY and stops it when the
# shell exits (a script with an EXIT trap of its own kills KEYVANE_XVFB_PID there instead).
start_private_xvfb() {
  start_xvfb || return 1
  export DISPLAY=$KEYVANE_XVFB_DISPLAY
  trap 'kill "$KEYVANE_XVFB_PID" 2>/dev/null || true' EXIT
}

# use_wine_slot: points WINEPREFIX and DISPLAY at the place this test runs in. A test that opens
# windows is given a slot by CTest (CTEST_RESOURCE_GROUP_0_WINE_SLOT=id:N,...): the display and the
# Wine prefix of scripts/test-slots.sh's slot N. Any other run takes the checkout's prefix
# (KEYVANE_WINEPREFIX or WINEPREFIX, else KEYVANE_CHECKOUT_PREFIX) and DISPLAY, or the x_display
# fixture's private Xvfb when DISPLAY is unset. A test that works in a prefix of its own (a copy
# that it changes) names it in KEYVANE_PRIVATE_WINEPREFIX: that prefix, on the slot's display.
use_wine_slot() {
  local slot
  if [ -n "${KEYVANE_PRIVATE_WINEPREFIX:-}" ]; then
    local private=$KEYVANE_PRIVATE_WINEPREFIX
    unset KEYVANE_PRIVATE_WINEPREFIX
    use_wine_slot || return 1
    export WINEPREFIX=$private
    return 0
  fi
  if [ -n "${CTEST_RESOURCE_GROUP_0_WINE_SLOT:-}" ] && [ -n "${KEYVANE_SLOTS_DIR:-}" ]; then
    slot=${CTEST_RESOURCE_GROUP_0_WINE_SLOT#id:}
    slot=${slot%%,*}
    if [ ! -s "$KEYVANE_SLOTS_DIR/$slot/display" ]; then
      echo "slot $slot has no display: the wine_slots fixture (scripts/test-slots.sh) did not start it" >&2
      return 1
    fi
    read -r DISPLAY <"$KEYVANE_SLOTS_DIR/$slot/display"
    WINEPREFIX=$KEYVANE_SLOTS_DIR/$slot/prefix
    export DISPLAY WINEPREFIX
    return 0
  fi
  if [ -n "${KEYVANE_NEEDS_WINE_SLOT:-}" ]; then
    # Without a slot it would share one display and prefix with the others, and fight them for focus.
    echo "this test opens windows and needs a slot, but CTest gave none: run it through ctest in the build tree" \
      "(ctest --preset windows -R NAME), which reads the list of slots" >&2
    return 1
  fi
  : "${WINEPREFIX:=${KEYVANE_WINEPREFIX:-$KEYVANE_CHECKOUT_PREFIX}}"
  export WINEPREFIX
  if [ -z "${DISPLAY:-}" ] && [ -n "${KEYVANE_DISPLAY_FILE:-}" ] && [ -s "$KEYVANE_DISPLAY_FILE" ]; then
    read -r DISPLAY _ <"$KEYVANE_DISPLAY_FILE"
    export DISPLAY
  fi
}

# keyvane_set_dpi DPI: the resolution that GetDeviceCaps(LOGPIXELSY) gives in WINEPREFIX. The
# server reads it when it starts: it is let end, saving the registry, so the next program sees it.
keyvane_set_dpi() {
  "$keyvane_scripts/wine-run.sh" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  "$KEYVANE_WINESERVER" -w
}

# Run as a command, as CMake does: prints the checkout's prefix and the slots' folder of the build
# tree it is given, one a line.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  printf '%s\n%s\n' "$KEYVANE_CHECKOUT_PREFIX" "$(keyvane_slots_dir "${1:?usage: wine-env.sh BUILD_DIR}")"
fi

# Sourced. use_wine_slot: points WINEPREFIX and DISPLAY at the place this test runs in.
# A test that opens windows is given a slot by CTest (CTEST_RESOURCE_GROUP_0_WINE_SLOT=id:N,...):
# the display and the Wine prefix of scripts/test-slots.sh's slot N. Any other run takes the
# checkout's prefix (KEYVANE_WINEPREFIX or WINEPREFIX) and DISPLAY, or the x_display fixture's
# private Xvfb when DISPLAY is unset.
use_wine_slot() {
  local slot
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
  : "${WINEPREFIX:=${KEYVANE_WINEPREFIX:?set KEYVANE_WINEPREFIX or WINEPREFIX}}"
  export WINEPREFIX
  if [ -z "${DISPLAY:-}" ] && [ -n "${KEYVANE_DISPLAY_FILE:-}" ] && [ -s "$KEYVANE_DISPLAY_FILE" ]; then
    read -r DISPLAY _ <"$KEYVANE_DISPLAY_FILE"
    export DISPLAY
  fi
}

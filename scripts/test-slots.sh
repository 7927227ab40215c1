#!/usr/bin/env bash
# The slots that the Windows tests which open windows run in, as a CTest fixture. A slot is an
# Xvfb display and a Wine prefix of its own: focus, activation and the DPI setting live in a
# prefix's server, so two tests in different slots cannot disturb each other. CTest hands each
# such test one slot (RESOURCE_GROUPS wine_slot:1); use_wine_slot (scripts/wine-env.sh) reads which.
#   test-slots.sh start SLOTS_DIR COUNT BASE_PREFIX   starts COUNT displays and copies the prefix
#   test-slots.sh stop SLOTS_DIR                      ends the slots' Wine servers and displays
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
action=${1:?usage: test-slots.sh start SLOTS_DIR COUNT BASE_PREFIX | stop SLOTS_DIR}
slots=${2:?usage: test-slots.sh start SLOTS_DIR COUNT BASE_PREFIX | stop SLOTS_DIR}

stop_slot() { # slot directory
  if [ -d "$1/prefix" ]; then
    # Wine's helper programs keep the display open: end them with their server.
    WINEPREFIX=$1/prefix "$KEYVANE_WINESERVER" -k 2>/dev/null || true
  fi
  if [ -s "$1/xvfb.pid" ]; then
    kill "$(cat "$1/xvfb.pid")" 2>/dev/null || true
    rm -f "$1/xvfb.pid"
  fi
  rm -f "$1/display"
}

stop_all() {
  [ -d "$slots" ] || return 0
  local slot
  for slot in "$slots"/*/; do
    [ -d "$slot" ] && stop_slot "${slot%/}"
  done
}

# A copy of the prefix, made fresh for each run so that nothing a test left behind carries over.
# Wine's own programs and libraries (system32 and its kin, 600 MB) are only read, so they are
# linked; the registry and everything else are copied.
copy_prefix() { # base destination
  local base=$1 destination=$2 entry
  rm -rf "$destination"
  mkdir -p "$destination"
  (cd "$base" && find . -mindepth 1 -maxdepth 1 ! -name drive_c -exec cp -a {} "$destination/" \;)
  mkdir -p "$destination/drive_c"
  for entry in "$base/drive_c"/*; do
    if [ "$(basename "$entry")" = windows ]; then
      mkdir -p "$destination/drive_c/windows"
      local part
      for part in "$entry"/* "$entry"/.[!.]*; do
        [ -e "$part" ] || continue
        case "$(basename "$part")" in
        system32 | syswow64 | winsxs) cp -al "$part" "$destination/drive_c/windows/" ;;
        *) cp -a "$part" "$destination/drive_c/windows/" ;;
        esac
      done
    else
      cp -a "$entry" "$destination/drive_c/"
    fi
  done
}

start_slot() { # slot directory, base prefix
  local slot=$1 base=$2
  mkdir -p "$slot"
  copy_prefix "$base" "$slot/prefix"
  start_xvfb || { echo "slot $(basename "$slot"): no display" >&2; return 1; }
  echo "$KEYVANE_XVFB_PID" >"$slot/xvfb.pid"
  echo "$KEYVANE_XVFB_DISPLAY" >"$slot/display"
}

# The ctest run that started the slots owns them (its process id is in SLOTS_DIR/owner); another
# run in the same tree at the same time must neither take them over nor stop them.
in_use_by_another_run() {
  local owner
  [ -s "$slots/owner" ] || return 1
  owner=$(cat "$slots/owner")
  [ "$owner" != "$PPID" ] && kill -0 "$owner" 2>/dev/null && grep -qa ctest "/proc/$owner/cmdline" 2>/dev/null
}

case "$action" in
start)
  count=${3:?usage: test-slots.sh start SLOTS_DIR COUNT BASE_PREFIX}
  base=${4:?usage: test-slots.sh start SLOTS_DIR COUNT BASE_PREFIX}
  [ -f "$base/.keyvane-ready" ] || { echo "the Wine prefix $base is not made (scripts/wine-prefix.sh)" >&2; exit 1; }
  if in_use_by_another_run; then
    echo "another ctest run (process $(cat "$slots/owner")) is using the slots in $slots: let it finish first" >&2
    exit 1
  fi
  # What an earlier run that was killed left behind.
  stop_all
  rm -rf "$slots"
  mkdir -p "$slots"
  echo "$PPID" >"$slots/owner"
  pids=()
  for ((slot = 0; slot < count; slot++)); do
    start_slot "$slots/$slot" "$base" &
    pids+=($!)
  done
  failed=0
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
  done
  if [ "$failed" -ne 0 ]; then
    stop_all
    exit 1
  fi
  echo "$count slots, each a display and a Wine prefix:" $(cat "$slots"/*/display)
  ;;
stop)
  if in_use_by_another_run; then
    echo "the slots in $slots belong to another ctest run (process $(cat "$slots/owner")): left running"
    exit 0
  fi
  stop_all
  rm -f "$slots/owner"
  echo "stopped the slots' Wine servers and displays"
  ;;
*)
  echo "usage: test-slots.sh start SLOTS_DIR COUNT BASE_PREFIX | stop SLOTS_DIR" >&2
  exit 2
  ;;
esac

# Sourced. The one way the scripts start an X server for Wine's windows.
#
# start_xvfb: starts Xvfb in a session of its own (so that it outlives the step that started
# it) and waits until it answers; sets KEYVANE_XVFB_DISPLAY (":N") and KEYVANE_XVFB_PID. Xvfb
# picks a free display number itself and writes it to a descriptor (-displayfd): two starts at
# the same time cannot take the same number.
#
# start_private_xvfb: for a script's own run: starts one, exports DISPLAY and stops it when the
# shell exits (a script with an EXIT trap of its own kills KEYVANE_XVFB_PID there instead).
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

start_private_xvfb() {
  start_xvfb || return 1
  export DISPLAY=$KEYVANE_XVFB_DISPLAY
  trap 'kill "$KEYVANE_XVFB_PID" 2>/dev/null || true' EXIT
}

# Sourced. start_private_xvfb: starts a private Xvfb server and exports DISPLAY; stops it when
# the shell exits.
start_private_xvfb() {
  local number
  for number in $(seq 90 190); do
    if [ ! -e "/tmp/.X${number}-lock" ] && [ ! -e "/tmp/.X11-unix/X${number}" ]; then
      Xvfb ":${number}" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
      KEYVANE_XVFB_PID=$!
      export DISPLAY=":${number}"
      trap 'kill "$KEYVANE_XVFB_PID" 2>/dev/null || true' EXIT
      local tries
      for tries in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X${number}" ] && return 0
        sleep 0.1
      done
      echo "Xvfb did not start on :${number}" >&2
      return 1
    fi
  done
  echo "no free X display number" >&2
  return 1
}

# Sourced by test scripts: the test's slot or the x_display fixture's display (scripts/wine-slot.sh).
use_test_display() {
  source "$(dirname "${BASH_SOURCE[0]}")/wine-slot.sh"
  use_wine_slot
}

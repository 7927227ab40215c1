#!/usr/bin/env bash
# Keyvane and KeyvaneDiag started by their short (8.3) names, as an old launcher or a shortcut may
# write them, with the runtime under the install root that the short name of the "application"
# folder hides: both must find it. Wine hands a program its short name back only when it is
# started from the Unix side (a program that CreateProcess starts is told its long name), so this
# script starts them; the short names are Wine's own, read with GetShortPathNameW.
# usage: short-name.sh BIN_DIR E2E_OWN_LOCATION_TESTS_EXE
set -euo pipefail
bin=${1:?usage: short-name.sh BIN_DIR E2E_OWN_LOCATION_TESTS_EXE}
tests_exe=${2:?}
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../scripts/wine-run.sh"
# The slot's prefix and display when the test has one.
source "$here/../../scripts/wine-env.sh"
use_wine_slot

root=$(mktemp -d)
program=
trap '[ -z "$program" ] || kill "$program" 2>/dev/null || true; rm -rf "$root"' EXIT
windows_path() { local path=$1; echo "Z:${path//\//\\}"; }
tools="$root/Product Suite/application/tools"
runtime="$root/Product Suite/application/dlls/x64/liblthasp.dll"
mkdir -p "$tools" "$(dirname "$runtime")" "$root/start"
cp "$bin/Keyvane.exe" "$bin/KeyvaneDiag.exe" "$tools/"
cp "$bin/liblthasp.dll" "$runtime"
log="$root/runtime-log.txt"

fail() { echo "FAILED: $*"; [ ! -f "$log" ] || cat "$log"; exit 1; }
short_name_of() { "$wine_run" "$bin/short_path_name.exe" "$(windows_path "$1")" | tr -d '\r'; }
dialog=$(short_name_of "$tools/Keyvane.exe") || fail "no short name for $tools/Keyvane.exe"
companion=$(short_name_of "$tools/KeyvaneDiag.exe") || fail "no short name for $tools/KeyvaneDiag.exe"
case "$dialog" in *'\Keyvane.exe') ;; *) fail "not a path of Keyvane.exe: $dialog" ;; esac
case "$dialog" in *[Aa]pplication*) fail "the short name still holds the application folder: $dialog" ;; esac

# The dialog: started here, found and checked by the end-to-end program.
: >"$log"
(cd "$root/start" && export LTHASP_STANDIN_LOG="$(windows_path "$log")" && exec "$wine_run" "$dialog") &
program=$!
KEYVANE_ATTACH_LOG="$(windows_path "$log")" KEYVANE_ATTACH_RUNTIME="$(windows_path "$runtime")" \
  "$wine_run" "$tests_exe" --gtest_filter='OwnLocationShortName.*' || fail "the dialog started as $dialog"
wait "$program" || true
program=

# The companion reports its path as it was started, and what the dialog would do.
: >"$log"
status=0
(cd "$root/start" && LTHASP_STANDIN_LOG="$(windows_path "$log")" "$wine_run" "$companion" --json >"$root/diag.json") ||
  status=$?
[ "$status" -eq 0 ] || fail "KeyvaneDiag started as $companion exited with $status, not 0 (one key)"
python3 - "$root/diag.json" "$companion" "$(windows_path "$runtime")" <<'PY' || fail "KeyvaneDiag's report"
import json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))
started_as, runtime = sys.argv[2], sys.argv[3]
assert report["executable"]["path"] == started_as, report["executable"]
assert report["load"]["path"] == runtime and report["load"]["loaded"] is True, report["load"]
assert report["verdict"]["shows"] == "number" and report["verdict"]["number"] == "27182818", report["verdict"]
PY
grep -qxF "loaded-from $(windows_path "$runtime")" "$log" || fail "the runtime under the install root was not the one loaded"

# The locator itself, in the runtime probe started by its short name: the long form is read
# where it fits MAX_PATH units with its NUL, so the install root is seen; a longer one, or one
# that can no longer be read because the program's folder was moved after it started, stays as
# the program was started. Each case: name, folders above application\, whether expanded, option.
probe_case() {
  local name=$1 folders=$2 expanded=$3 option=${4:-} tree probe short report status=0
  tree="$root/probe-$name"
  probe="$tree/$folders/application/tools/probe.exe"
  mkdir -p "$(dirname "$probe")"
  cp "$bin/runtime_probe.exe" "$probe"
  cp "$bin/liblthasp.dll" "$(dirname "$probe")/"
  short=$(short_name_of "$probe") || fail "$name: no short name for $probe"
  report="$tree/report.txt"
  (cd "$root/start" && LTHASP_STANDIN_LOG="$(windows_path "$tree/log.txt")" \
    "$wine_run" "$short" "$(windows_path "$report")" ${option:+"$option"}) || status=$?
  [ "$status" -eq 0 ] || fail "$name: the probe started as $short exited with $status"
  python3 - "$report" "$short" "$(windows_path "$probe")" "$(windows_path "$tree/$folders")\\" "$expanded" "$option" <<'PY' ||
import sys
values = {}
for line in open(sys.argv[1], encoding="utf-8"):
    key, _, value = line.rstrip("\r\n").partition("=")
    values[key] = value
short, long_, root, expanded, moved = sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5] == "1", sys.argv[6] != ""
assert len(short) < len(long_), (short, long_)
assert values["exe_path"] == short + " cut=0 qualified=1", values["exe_path"]
seen = long_ if expanded else short
folder = seen[: seen.rindex("\\") + 1]
assert values["exe_dir"] == folder, (values["exe_dir"], folder)
assert values["install_root"] == (root if expanded else ""), (values["install_root"], root)
if moved:
    assert values["load"].startswith("0 "), values["load"]
else:
    assert values["load"].startswith("1 ") and values["load"].endswith(" module=" + folder + "liblthasp.dll"), values["load"]
PY
    fail "$name: the probe's report $(cat "$report")"
}
windows_root=$(windows_path "$root")
# "probe-NAME\" and "\application\tools\probe.exe" around folders of p that make the whole length.
padding_for() { # name, length of the probe's long path
  local name=$1 length=$2 fixed
  fixed=$((${#windows_root} + ${#name} + 7 + 29))
  printf 'p%.0s' $(seq 1 $((length - fixed)))
}
probe_case short_application_folder "Product Suite" 1
probe_case long_form_of_259_units "$(padding_for long_form_of_259_units 259)" 1
probe_case long_form_of_260_units "$(padding_for long_form_of_260_units 260)" 0
probe_case moved_after_start Prod 0 "--move-own-folder-to=$(windows_path "$root/probe-moved_after_start/Prod/application/moved")"
[ "$(printf %s "$(windows_path "$root/probe-long_form_of_259_units/$(padding_for long_form_of_259_units 259)/application/tools/probe.exe")" | wc -c)" -eq 259 ] ||
  fail "the 259-unit case's path is not 259 long"

echo "ok: started as $dialog and $companion, both found $(windows_path "$runtime"); the probe in four trees"

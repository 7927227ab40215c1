#!/usr/bin/env bash
# The binder's probe and KeyvaneDiag started through a UNC path, which Wine reports to the
# program as "UNC\server\share\...": no full path, so nothing may be loaded, not even the
# stand-in that a start-up directory holds under that very relative name; the companion says so.
# usage: unc-path.sh BIN_DIR
set -euo pipefail
bin=${1:?usage: unc-path.sh BIN_DIR}
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../scripts/wine-run.sh"
# The slot's prefix and display when the test has one.
source "$here/../../scripts/wine-env.sh"
use_wine_slot

work=$(mktemp -d)
host="keyvane-unc-$$"
trap 'rm -rf "$work" "$WINEPREFIX/dosdevices/unc/$host"' EXIT
mkdir -p "$work/share/app" "$work/start/UNC/$host/share/app" "$WINEPREFIX/dosdevices/unc/$host"
cp "$bin/runtime_probe.exe" "$bin/KeyvaneDiag.exe" "$bin/liblthasp.dll" "$work/share/app/"
cp "$bin/liblthasp.dll" "$work/start/UNC/$host/share/app/"
# Wine serves \\host\share from this link.
ln -s "$work/share" "$WINEPREFIX/dosdevices/unc/$host/share"
report="Z:${work//\//\\}\\report.txt"
log="$work/runtime-log.txt"
: >"$log"

(cd "$work/start" && LTHASP_STANDIN_LOG="Z:${log//\//\\}" "$wine_run" 'C:\windows\system32\cmd.exe' /c \
  "\\\\$host\\share\\app\\runtime_probe.exe" "$report")

fail() { echo "FAILED: $*"; cat "$work/report.txt" "$log"; exit 1; }
grep -q "^exe_path=UNC\\\\$host\\\\share\\\\app\\\\runtime_probe.exe cut=0 qualified=0$" "$work/report.txt" ||
  fail "the probe did not see Wine's UNC form"
grep -qx 'exe_dir=' "$work/report.txt" || fail "a directory was made of the UNC form"
grep -qx 'install_root=' "$work/report.txt" || fail "an install root was made of the UNC form"
grep -q '^load=0 ' "$work/report.txt" || fail "a library was loaded"
[ ! -s "$log" ] || fail "the stand-in ran"

status=0
(cd "$work/start" && LTHASP_STANDIN_LOG="Z:${log//\//\\}" "$wine_run" 'C:\windows\system32\cmd.exe' /c \
  "\\\\$host\\share\\app\\KeyvaneDiag.exe" --json >"$work/diag.json") || status=$?
[ "$status" -eq 3 ] || fail "KeyvaneDiag exited with $status, not 3 (no runtime)"
python3 - "$work/diag.json" <<'PY' || fail "KeyvaneDiag's report"
import json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))
assert report["executable"]["path"].startswith("UNC\\"), report["executable"]
assert report["executable"]["fullyQualified"] is False, report["executable"]
assert report["load"]["path"] is None and report["load"]["loaded"] is False, report["load"]
assert report["verdict"]["case"] == "noRuntimeFound" and report["verdict"]["shows"] == "message", report["verdict"]
PY
[ ! -s "$log" ] || fail "the stand-in ran in KeyvaneDiag"
echo "ok: started as \\\\$host\\share\\app\\{runtime_probe,KeyvaneDiag}.exe, nothing loaded"

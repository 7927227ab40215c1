#!/usr/bin/env bash
# KeyvaneDiag in folders where Keyvane.exe's path is 258, 259, 260 and 261 UTF-16 units long:
# its own name is four characters longer, so its own path is longer than MAX_PATH in all four,
# yet it must report what the dialog in that folder does: up to 259 units the runtime beside it
# is the one the dialog loads, and the number; from 260 on a cut path and no runtime. A table of
# rows: units of Keyvane.exe's path, exit code, verdict case, cut.
# Wine's CreateProcessW starts no program by a path this long (neither plain nor in the \\?\
# form, and by its short form only once in a while): there the runtime process cannot be
# started (exit code 71), which these rows accept under Wine alone, by its error 2.
# Started from the Unix side, since Windows' CreateProcess takes no path this long.
# usage: long-path.sh BIN_DIR
set -euo pipefail
bin=${1:?usage: long-path.sh BIN_DIR}
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../scripts/wine-run.sh"
source "$here/../../scripts/wine-env.sh"
use_wine_slot

rows=(
  "258 0 oneKey false"
  "259 0 oneKey false"
  "260 3 noRuntimeFound true"
  "261 3 noRuntimeFound true"
)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# Wine names the Unix path Z:\... to the program: 2 units more than the Unix path.
exe_units() { echo $((2 + ${#1} + ${#2})); }
failed=0
for row in "${rows[@]}"; do
  read -r units expected_exit expected_case expected_cut <<<"$row"
  dir="$root/$units"
  mkdir -p "$dir"
  while [ "$(exe_units "$dir" /Keyvane.exe)" -lt 200 ]; do
    dir="$dir/segment-of-a-deep-install-tree"
    mkdir -p "$dir"
  done
  pad=$((units - $(exe_units "$dir" /Keyvane.exe) - 1))
  dir="$dir/$(printf 'p%.0s' $(seq 1 "$pad"))"
  mkdir -p "$dir"
  [ "$(exe_units "$dir" /Keyvane.exe)" -eq "$units" ] || { echo "the path is not $units units long"; exit 1; }
  cp "$bin/KeyvaneDiag.exe" "$bin/liblthasp.dll" "$dir/"
  status=0
  LTHASP_STANDIN_KEYS=4711 "$wine_run" "$dir/KeyvaneDiag.exe" --json >"$root/$units.json" 2>"$root/$units.err" || status=$?
  if ! python3 - "$root/$units.json" "$status" "$expected_exit" "$expected_case" "$expected_cut" "$units" <<'PY'; then
import json, sys
path, status, exit_code, case, cut, units = sys.argv[1:]
report = json.load(open(path, encoding="utf-8"))
problems = []
process = report["runtimeProcess"]
if case == "oneKey" and process is not None and not process["started"] and process["startError"] == 2 \
        and report["verdict"]["case"] == "probeNotStarted" and status == "71":
    print(f"note: {units} units: Wine could not start the runtime process by so long a path")
    case, exit_code = "probeNotStarted", "71"
if status != exit_code:
    problems.append(f"exit code {status}, not {exit_code}")
if report["verdict"]["case"] != case:
    problems.append(f"case {report['verdict']['case']}, not {case}")
beside = report["candidates"][0]
if cut == "false" and not (beside["exists"] and beside["tried"] and report["load"]["path"] == beside["path"]
                           and beside["path"].endswith("\\liblthasp.dll")):
    problems.append(f"the runtime beside it is not the one loaded: {beside}")
if cut == "true" and (beside["path"] is not None or report["load"]["path"] is not None):
    problems.append("a runtime located from a cut path")
if str(report["executable"]["cut"]).lower() != cut:
    problems.append(f"cut {report['executable']['cut']}, not {cut}")
dialog = report["executable"]["dialogPath"]
if len(dialog) != int(units) or not dialog.endswith("\\Keyvane.exe"):
    problems.append(f"the dialog's path {dialog!r} is not {units} units long")
own = report["executable"]["path"]
if len(own) != int(units) + 4 or not own.endswith("\\KeyvaneDiag.exe"):
    problems.append(f"its own path {own!r} was not read in full")
if case == "oneKey" and report["verdict"]["number"] != "4711":
    problems.append(f"number {report['verdict']['number']}")
for problem in problems:
    print(f"FAILED: {units} units: {problem}")
sys.exit(1 if problems else 0)
PY
    failed=1
    cat "$root/$units.err"
  else
    echo "ok: Keyvane.exe's path of $units units: exit $expected_exit, $expected_case"
  fi
done
exit "$failed"

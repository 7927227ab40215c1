#!/usr/bin/env bash
# KeyvaneDiag in folders where the paths that Windows limits to 259 units come near that limit,
# a table of rows by the length of the path that matters: the runtime beside the program (two
# units longer than Keyvane.exe's path, four shorter than KeyvaneDiag's own), the runtime under
# the install root (eleven longer than Keyvane.exe's path when the programs sit in application\),
# and Keyvane.exe's own path. A row: place, units of that path.
#   - Up to 259 units the runtime is the one the dialog there loads, and the number is shown.
#   - A runtime path of 260 units or more is reported as too long for Windows (which cannot test
#     for it or load it; Wine can, and then the number follows as the dialog's would).
#   - Keyvane.exe's own path of 260 units or more is cut: no runtime, nothing started.
# KeyvaneDiag starts its runtime process by its own path: where that is 260 units or more, a
# platform may refuse to start it (Wine's CreateProcessW does, with error 2). Every row whose
# platform starts the process checks the number; a row that finds it not started accepts that
# only for an own path of 260 units or more, names the platform and the error it measured, and
# checks that the report says so in plain words.
# Started from the Unix side, since Windows' CreateProcess takes no path this long.
# usage: long-path.sh BIN_DIR
set -euo pipefail
bin=${1:?usage: long-path.sh BIN_DIR}
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../scripts/wine-run.sh"
source "$here/../../scripts/wine-env.sh"
use_wine_slot
platform=$("$KEYVANE_WINE" --version 2>/dev/null || echo "Wine")

rows=(
  "beside 257"
  "beside 258"
  "beside 259"
  "beside 260"
  "beside 261"
  "under 259"
  "under 260"
  "under 261"
  "dialog 259"
  "dialog 260"
  "dialog 261"
)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# Wine names the Unix path Z:\... to the program: 2 units more than the Unix path.
units_of() { echo $((2 + ${#1})); }
# A folder under base whose path with that tail behind it is exactly that many units long.
folder_for() { # base, tail, units
  local dir=$1 pad
  while [ "$(units_of "$dir$2")" -lt 200 ]; do
    dir="$dir/segment-of-a-deep-install-tree"
  done
  pad=$(($3 - $(units_of "$dir$2") - 1))
  dir="$dir/$(printf 'p%.0s' $(seq 1 "$pad"))"
  [ "$(units_of "$dir$2")" -eq "$3" ] || { echo "the path is not $3 units long" >&2; return 1; }
  echo "$dir"
}

failed=0
for row in "${rows[@]}"; do
  read -r place units <<<"$row"
  base="$root/$place-$units"
  case "$place" in
  beside)
    dir=$(folder_for "$base" /liblthasp.dll "$units")
    programs=$dir
    runtime="$dir/liblthasp.dll"
    ;;
  under)
    install=$(folder_for "$base" /application/dlls/x64/liblthasp.dll "$units")
    programs="$install/application"
    runtime="$install/application/dlls/x64/liblthasp.dll"
    ;;
  dialog)
    programs=$(folder_for "$base" /Keyvane.exe "$units")
    runtime="$programs/liblthasp.dll"
    ;;
  esac
  mkdir -p "$programs" "$(dirname "$runtime")"
  cp "$bin/KeyvaneDiag.exe" "$programs/"
  cp "$bin/liblthasp.dll" "$runtime"
  status=0
  LTHASP_STANDIN_KEYS=4711 "$wine_run" "$programs/KeyvaneDiag.exe" --json >"$base.json" 2>"$base.err" || status=$?
  if ! python3 - "$base.json" "$status" "$place" "$units" "$platform" <<'PY'; then
import json, sys
path, status, place, units, platform = sys.argv[1:]
units = int(units)
report = json.load(open(path, encoding="utf-8"))
problems, notes = [], []
def expect(condition, problem):
    if not condition:
        problems.append(problem)

LIMIT = 260
own = report["executable"]["path"]
dialog = report["executable"]["dialogPath"]
expect(len(own) == len(dialog) + 4 and own.endswith("\\KeyvaneDiag.exe"), f"its own path {own!r} was not read in full")
expect(report["executable"]["pathLength"] == len(own), f"pathLength {report['executable']['pathLength']}, not {len(own)}")
verdict, process = report["verdict"], report["runtimeProcess"]

if place == "dialog" and units >= LIMIT:
    # The dialog's own path is cut: it locates nothing, and nothing is started.
    expect(report["executable"]["cut"] is True, "the dialog's path is not said to be cut")
    expect(all(c["path"] is None for c in report["candidates"]), "a runtime located from a cut path")
    expect(process is None, "a runtime process started with nothing to load")
    expect(verdict["case"] == "noRuntimeFound" and status == "3", f"case {verdict['case']}, exit {status}")
    expect("超过 259 个字符" in verdict["reason"], f"the reason does not say the path is too long: {verdict['reason']}")
else:
    expect(report["executable"]["cut"] is False, "the dialog's path is said to be cut")
    candidate = report["candidates"][1 if place == "under" else 0]
    expect(candidate["tried"] is True, f"the dialog does not take {candidate}")
    expect(report["load"]["path"] == candidate["path"], "the runtime handed to the loader is not the candidate")
    if place in ("beside", "under"):
        expect(candidate["pathLength"] == units, f"the candidate is {candidate['pathLength']} units long, not {units}")
    expect(candidate["tooLong"] is (candidate["pathLength"] >= LIMIT), f"tooLong {candidate['tooLong']} for {candidate['pathLength']} units")
    if process is not None and not process["started"]:
        # Accepted only where the own path is as long as the limit or longer, and said plainly.
        expect(len(own) >= LIMIT, f"the runtime process was not started by an own path of {len(own)} units")
        expect(process["ownPathTooLong"] is True, "the report does not blame the own path's length")
        expect(verdict["case"] == "probeNotStarted" and status == "71", f"case {verdict['case']}, exit {status}")
        for words in (f"KeyvaneDiag 自己的路径有 {len(own)} 个字符", f"不超过 {LIMIT - 1} 个字符", "较短的文件夹", "对话框本身",
                      "不受这一限制影响"):
            expect(words in verdict["reason"], f"the reason lacks {words!r}: {verdict['reason']}")
        notes.append(f"{platform} did not start the runtime process by KeyvaneDiag's own path of {len(own)} units "
                     f"(error {process['startError']}): accepted, the report says why")
    elif candidate["tooLong"] and not candidate["exists"]:
        # As on Windows: a path this long cannot be tested for.
        expect(verdict["case"] == "noRuntimeFound" and status == "3", f"case {verdict['case']}, exit {status}")
        expect(f"的路径有 {units} 个字符" in verdict["reason"], f"the reason does not name the length: {verdict['reason']}")
    else:
        expect(process is not None and process["started"], "no runtime process")
        expect(verdict["case"] == "oneKey" and status == "0" and verdict["number"] == "4711",
               f"case {verdict['case']}, exit {status}, number {verdict['number']}")
        if candidate["tooLong"]:
            notes.append(f"{platform} tests for and loads a runtime path of {candidate['pathLength']} units, "
                         "which Windows cannot: the number follows, the candidate is reported too long")
for note in notes:
    print(f"note: {place} {units}: {note}")
for problem in problems:
    print(f"FAILED: {place} {units} units: {problem}")
sys.exit(1 if problems else 0)
PY
    failed=1
    cat "$base.err"
  else
    echo "ok: $place $units units"
  fi
done
exit "$failed"

#!/usr/bin/env bash
# Builds and runs the benchmarks (not tests) and writes their report: the answer parsing against
# two floors and pugixml; under Wine, Keyvane's start-up to its number shown against a minimal
# dialog that shows one, and KeyvaneDiag's --help and --json to their exit against a minimal
# console program, each pair run alternately; the release executable's image size.
#
# The report goes to build/bench/benchmark.md. With --update-docs (or KEYVANE_BENCH_UPDATE_DOCS=1)
# it goes to the tracked docs/benchmark.md instead. Uses DISPLAY when set, else a private Xvfb.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

report="$repo/build/bench/benchmark.md"
if [ "${1:-}" = "--update-docs" ] || [ "${KEYVANE_BENCH_UPDATE_DOCS:-}" = "1" ]; then
  report="$repo/docs/benchmark.md"
elif [ $# -ne 0 ]; then
  echo "usage: $0 [--update-docs]" >&2
  exit 2
fi
# One start-up under Wine differs from the next by up to a third (about 105 to 170 ms for the
# same dialog): the median of 101 pairwise ratios stayed within 0.03 over six benchmarks, where
# 41 moved it by up to 0.08.
runs=${KEYVANE_BENCH_RUNS:-101}

scripts/install-deps.sh

work=$(mktemp -d)
wine_started=
cleanup() {
  # Wine's server and its helpers end on their own once the programs are gone; wait for that
  # before the display they draw on goes away.
  if [ -n "$wine_started" ]; then
    "$KEYVANE_WINESERVER" -w || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

cmake --preset bench >/dev/null
cmake --build --preset bench
# What the benchmark library says on its own (the machine, and Debian's package's warning that
# the library itself was built as DEBUG, which concerns its timing loop, not the code measured)
# is shown only when it fails.
build/bench/bench/answer_parsing_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$work/parsing.json" --benchmark_out_format=json >/dev/null 2>"$work/parsing.err" || { cat "$work/parsing.err" >&2; exit 1; }

# A Windows build tree of its own, so that build/windows stays as its preset configures it.
cmake --preset windows-bench >/dev/null
cmake --build --preset windows-bench --target Keyvane KeyvaneDiag standin_runtime minimal_dialog minimal_same_dialog minimal_console minimal_console_with_child minimal_isolated_query startup_timer
# The stand-in's default, one key: the dialog shows a number.
unset "${!LTHASP_STANDIN_@}"
source scripts/wine-env.sh
export KEYVANE_WINEPREFIX=$KEYVANE_CHECKOUT_PREFIX WINEPREFIX=$KEYVANE_CHECKOUT_PREFIX
scripts/wine-prefix.sh "$WINEPREFIX" >/dev/null
stage="$work/stage"
mkdir "$stage"
bin=build/windows-bench/bin
cp "$bin/Keyvane.exe" "$bin/KeyvaneDiag.exe" "$bin/liblthasp.dll" "$bin/minimal_dialog.exe" "$bin/minimal_same_dialog.exe" "$bin/minimal_console.exe" "$bin/minimal_console_with_child.exe" "$bin/minimal_isolated_query.exe" "$bin/startup_timer.exe" "$stage/"
if [ -z "${DISPLAY:-}" ]; then
  start_private_xvfb
  # The private Xvfb's own EXIT trap replaced ours: do both.
  trap 'cleanup; kill "$KEYVANE_XVFB_PID" 2>/dev/null || true' EXIT
fi
wine_started=1
win="Z:${stage//\//\\}"
time_pair() {
  scripts/wine-run.sh "$stage/startup_timer.exe" "$1" "$runs" "$2" "$3"
}
dialog=$(time_pair number "\"$win\\Keyvane.exe\"" "\"$win\\minimal_dialog.exe\"")
same_dialog=$(time_pair number "\"$win\\Keyvane.exe\"" "\"$win\\minimal_same_dialog.exe\"")
help=$(time_pair exit "\"$win\\KeyvaneDiag.exe\" --help" "\"$win\\minimal_console.exe\"")
json=$(time_pair exit "\"$win\\KeyvaneDiag.exe\" --json" "\"$win\\minimal_console.exe\"")
json_child=$(time_pair exit "\"$win\\KeyvaneDiag.exe\" --json" "\"$win\\minimal_console_with_child.exe\"")
json_isolated=$(time_pair exit "\"$win\\KeyvaneDiag.exe\" --json" "\"$win\\minimal_isolated_query.exe\"")

mkdir -p "$(dirname "$report")"
python3 - "$work/parsing.json" "$bin/Keyvane.exe" "$bin/KeyvaneDiag.exe" "$runs" "$dialog" "$help" "$json" "$same_dialog" "$json_child" "$json_isolated" >"$report" <<'PY'
import datetime, json, platform, struct, sys

parsing, keyvane, diag, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
dialog, help_, json_, same_dialog, json_child, json_isolated = ([float(x) for x in line.split()] for line in sys.argv[5:11])

def image_bytes(path):
    """The file's size without its certificate table (the PE security directory), if any."""
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    directories = pe + 24 + (112 if magic == 0x20B else 96)
    offset, size = struct.unpack_from("<II", data, directories + 4 * 8)
    return len(data) - size if offset else len(data)

def verdict(ok):
    return "met" if ok else "**not met**"

data = json.load(open(parsing))
median = {}
for b in data["benchmarks"]:
    if b.get("aggregate_name") == "median":
        name, keys = b["run_name"].split("/")
        median[(name, int(keys))] = b
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), platform.processor())
print("# Benchmark results\n")
print(f"Machine: {cpu}, {data['context']['num_cpus']} CPUs, {platform.system()} {platform.release()}; "
      f"run {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC. Made by `scripts/run-bench.sh`.\n")

print("## Answer parsing (native, optimised)\n")
print("Medians of 10 randomly interleaved repetitions. The separator floor only counts `</hasp>`; the "
      "same-work floor finds each `<id>`, reads its decimal digits and appends them to a new list.\n")
print("| keys | answer bytes | ours ns | ours MB/s | / separator floor | / same-work floor | pugixml ns | / pugixml |")
print("|---:|---:|---:|---:|---:|---:|---:|---:|")
sizes = (1, 10, 1000, 100000)
ratio = {}
for keys in sizes:
    ours, separator, same, pugi = (median[(n, keys)] for n in ("OurParse", "SeparatorScanFloor", "SameWorkFloor", "Pugixml"))
    ratio[keys] = (ours["real_time"] / separator["real_time"], ours["real_time"] / same["real_time"], ours["real_time"] / pugi["real_time"])
    print(f"| {keys} | {ours['answer_bytes']:.0f} | {ours['real_time']:.0f} | {ours['bytes_per_second']/1e6:.0f} | "
          f"{ratio[keys][0]:.2f} | {ratio[keys][1]:.2f} | {pugi['real_time']:.0f} | {ratio[keys][2]:.2f} |")
print()

print(f"## Under Wine (medians of {runs} runs, the two programs alternated run by run)\n")
print("| pair | ms | floor ms | median of the pairwise ratios |")
print("|---|---:|---:|---:|")
print(f"| Keyvane.exe to its number shown / a minimal dialog showing a number | {dialog[0]:.1f} | {dialog[1]:.1f} | {dialog[2]:.2f} |")
print(f"| Keyvane.exe to its number shown / a minimal program showing Keyvane's own dialog and a number | {same_dialog[0]:.1f} | {same_dialog[1]:.1f} | {same_dialog[2]:.2f} |")
print(f"| `KeyvaneDiag --help` to its exit / a minimal console program | {help_[0]:.1f} | {help_[1]:.1f} | {help_[2]:.2f} |")
print(f"| `KeyvaneDiag --json` to its exit / a minimal console program | {json_[0]:.1f} | {json_[1]:.1f} | {json_[2]:.2f} |")
print(f"| `KeyvaneDiag --json` to its exit / a minimal console program that waits for one child process of its own | {json_child[0]:.1f} | {json_child[1]:.1f} | {json_child[2]:.2f} |")
print(f"| `KeyvaneDiag --json` to its exit / a minimal console program whose detached child loads the runtime, asks it once and frees the answer | {json_isolated[0]:.1f} | {json_isolated[1]:.1f} | {json_isolated[2]:.2f} |")
print()

kb, db = image_bytes(keyvane), image_bytes(diag)
print("## Release executables\n")
print("Image bytes: the file without any certificate table.\n")
print(f"Keyvane.exe {kb} bytes ({kb/1024:.1f} KiB; the PE test's limit is 256 KiB); "
      f"KeyvaneDiag.exe {db} bytes ({db/1024:.1f} KiB; limit 1 MiB).\n")

print("## Goals\n")
print("| goal | figure | |")
print("|---|---:|---|")
goals = [
    ("Keyvane start-up / minimal dialog, to the number shown, <= 1.05", f"{dialog[2]:.2f}", dialog[2] <= 1.05),
    ("KeyvaneDiag --help / minimal console program <= 1.20", f"{help_[2]:.2f}", help_[2] <= 1.20),
    ("KeyvaneDiag --json / minimal console program <= 1.50", f"{json_[2]:.2f}", json_[2] <= 1.50),
    ("KeyvaneDiag --json / minimal console program with the same isolated query <= 1.10", f"{json_isolated[2]:.2f}", json_isolated[2] <= 1.10),
    ("parse / pugixml <= 0.35 at every size", " ".join(f"{ratio[k][2]:.2f}" for k in sizes), all(ratio[k][2] <= 0.35 for k in sizes)),
    ("parse / separator floor <= 1.20 at 1,000 and 100,000 keys", f"{ratio[1000][0]:.2f} {ratio[100000][0]:.2f}", all(ratio[k][0] <= 1.20 for k in (1000, 100000))),
    ("parse / same-work floor <= 1.00 at 1,000 and 100,000 keys", f"{ratio[1000][1]:.2f} {ratio[100000][1]:.2f}", all(ratio[k][1] <= 1.00 for k in (1000, 100000))),
    ("Keyvane.exe image <= 224 KiB", f"{kb/1024:.1f} KiB", kb <= 224 * 1024),
]
for name, figure, ok in goals:
    print(f"| {name} | {figure} | {verdict(ok)} |")
print()
print(f"`KeyvaneDiag --json` runs the runtime's part in a child process, so that a crash or a hang of the "
      f"runtime cannot take the report with it; under Wine a second process costs about what the whole "
      f"minimal console program costs. Against a minimal console program that also waits for one child "
      f"process of its own, `--json` is at {json_child[2]:.2f}.")
PY
cat "$report"
echo "report: $report"

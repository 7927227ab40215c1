#!/usr/bin/env bash
# Builds and runs the benchmarks and writes docs/benchmark.md: the answer parsing against a
# plain separator scan and pugixml, Keyvane's start-up under Wine against a minimal dialog,
# and the release executable's size. Not part of the tests.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
scripts/install-deps.sh

cmake --preset bench >/dev/null
cmake --build --preset bench
json=$(mktemp)
build/bench/bench/answer_parsing_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json >/dev/null

# A Windows build tree of its own, so that build/windows stays as its preset configures it.
cmake --preset windows-bench >/dev/null
cmake --build --preset windows-bench --target Keyvane standin_runtime minimal_dialog startup_timer
export KEYVANE_WINEPREFIX="$repo/build/wineprefix" WINEPREFIX="$repo/build/wineprefix"
scripts/wine-prefix.sh "$WINEPREFIX" >/dev/null
stage=$(mktemp -d)
trap 'rm -rf "$stage" "$json"' EXIT
cp build/windows-bench/bin/Keyvane.exe build/windows-bench/bin/liblthasp.dll build/windows-bench/bin/minimal_dialog.exe build/windows-bench/bin/startup_timer.exe "$stage/"
source scripts/xvfb.sh
start_private_xvfb
startup=$(scripts/wine-run.sh "$stage/startup_timer.exe" 21 "Z:${stage//\//\\}\\Keyvane.exe" "Z:${stage//\//\\}\\minimal_dialog.exe")
size=$(stat -c %s build/windows-bench/bin/Keyvane.exe)

python3 - "$json" "$size" "$startup" >docs/benchmark.md <<'PY'
import datetime, json, platform, sys
data = json.load(open(sys.argv[1]))
size = int(sys.argv[2])
startup = [line.rsplit(" ", 1) for line in sys.argv[3].strip().splitlines()]
median = {}
for b in data["benchmarks"]:
    if b.get("aggregate_name") == "median":
        name, keys = b["run_name"].split("/")
        median[(name, int(keys))] = b
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), platform.processor())
print("# Benchmark results\n")
print(f"Machine: {cpu}, {data['context']['num_cpus']} CPUs, {platform.system()} {platform.release()}; "
      f"run {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC. Medians of 10 randomly interleaved repetitions.\n")
print("## Answer parsing (native, -O3)\n")
print("| keys | answer bytes | ours ns | ours MB/s | floor MB/s | ours / floor time | pugixml ns | ours / pugixml time |")
print("|---:|---:|---:|---:|---:|---:|---:|---:|")
per_byte = {}
for keys in (1, 10, 1000, 100000):
    ours, floor, pugi = (median[(n, keys)] for n in ("OurParse", "SeparatorScanFloor", "Pugixml"))
    nbytes = ours["bytes_per_second"] * ours["real_time"] / 1e9
    per_byte[keys] = ours["real_time"] / nbytes
    print(f"| {keys} | {nbytes:.0f} | {ours['real_time']:.0f} | {ours['bytes_per_second']/1e6:.0f} | "
          f"{floor['bytes_per_second']/1e6:.0f} | {ours['real_time']/floor['real_time']:.2f} | "
          f"{pugi['real_time']:.0f} | {ours['real_time']/pugi['real_time']:.2f} |")
growth = per_byte[100000] / per_byte[1000]
print(f"\nCost per byte at 100,000 keys / at 1,000 keys: {growth:.2f} (target at most 1.5).")
faster = all(median[("OurParse", k)]["real_time"] < median[("Pugixml", k)]["real_time"] for k in (1, 10, 1000, 100000))
print(f"Faster than pugixml at every size: {'yes' if faster else 'NO'}.\n")
print("## Start-up under Wine (median of 21 runs, to the dialog window existing)\n")
times = {p.rsplit(chr(92), 1)[-1]: float(t) for p, t in startup}
k, m = times.get("Keyvane.exe"), times.get("minimal_dialog.exe")
print(f"Keyvane.exe {k:.1f} ms, minimal dialog {m:.1f} ms, ratio {k/m:.2f} (target at most 1.3).\n")
print("## Release executable\n")
print(f"Keyvane.exe, stripped, sections garbage-collected: {size} bytes = {size/1024:.0f} KiB (target at most 512 KiB).")
PY
cat docs/benchmark.md

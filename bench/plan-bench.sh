#!/usr/bin/env bash
# Measures planning and writing of 100,000 and 1,000,000 synthetic clip paths
# (four cameras, a gap of five minutes every 200 to 500 clips), each with a
# stream format object of its own (all equal), with PlanMerge and WritePlan,
# against the floor of writing the same bytes to the same files with plain
# writes, in the same process and run:
#   natively, plan_bench;
#   under Wine, plan_bench.exe;
# with the peak memory of each process, and the time of planning alone
# (plan_s: what planning a second time costs). Each size prints the fastest
# run on the clock and in processor time: on a shared machine the clock also
# counts the time other processes held the processor. Wine counts processor time in
# steps of 10 ms, which makes its cpu ratio rough at 100,000 clips. The lists
# and scripts go to a folder under the build folder, deleted at the end.
#   bench/plan-bench.sh            (builds what it needs first)
# RUNS (default 5), SIZES (default "100000 1000000") and PARTS (default
# "native wine") choose what is measured.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
native_build=${NATIVE_BUILD:-build/plan-bench}
win_build=${WIN_BUILD:-build/plan-win64}
runs=${RUNS:-5}
sizes=${SIZES:-100000 1000000}
parts=${PARTS:-native wine}

cmake --preset native-bench -B "$native_build" >/dev/null
cmake --build "$native_build" -j2 --target plan_bench >/dev/null
cmake --preset win64 -B "$win_build" -DORVALEN_BUILD_BENCHMARKS=ON -DORVALEN_BUILD_TESTS=OFF >/dev/null
cmake --build "$win_build" -j2 --target plan_bench >/dev/null
native_exe=$root/$native_build/bench/plan_bench
win_exe=$root/$win_build/bench/plan_bench.exe
out=$root/$native_build/plan-out

cleanup() { rm -rf "$out"; }
trap cleanup EXIT
rm -rf "$out"
mkdir -p "$out"

header() {
  echo "== $1 (fastest of $runs runs; ratio = planner / floor, on the clock and in processor time)"
  printf '%-8s %6s %9s %9s %9s %7s %9s %9s %7s %9s %9s %9s %-16s %s\n' clips files MB plan+w_s floor_s ratio \
    plan+w_cpu floor_cpu cpu_rat ns/clip input_MiB peak_MiB checksum plan_s
}
row() {
  # clips files bytes plan_s floor_s ratio plan_cpu floor_cpu cpu_ratio ns_per_clip input_kib peak_kib checksum
  # plan_only_s
  awk '{printf "%-8s %6s %9.1f %9s %9s %7s %9s %9s %7s %9s %9.1f %9.1f %-16s %s\n", $1, $2, $3 / 1e6, $4, $5, $6, $7, $8,
        $9, $10, $11 / 1024, $12 / 1024, $13, $14}'
}

measure_native() {
  header "native: plan_bench"
  for clips in $sizes; do
    "$native_exe" "$clips" "$out" "$runs" | row
  done
}

measure_wine() {
  header "Wine: plan_bench.exe"
  source scripts/wine-env.sh "$win_build"
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  local wout="Z:${out//\//\\}"
  for clips in $sizes; do
    wine "$win_exe" "$clips" "$wout" "$runs" 2>/dev/null | tr -d '\r' | row
  done
}

for part in $parts; do
  case $part in
    native) measure_native ;;
    # In a subshell: wine-env.sh sets its own exit trap, which stops Wine
    # and would replace the one that deletes the folder.
    wine) (measure_wine) ;;
  esac
done

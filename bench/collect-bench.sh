#!/usr/bin/env bash
# Measures the clip search plus filter on footage trees of 10, 30 and 70 days
# (14,400, 43,200 and 100,800 clips, plus 10% other files):
#   natively, collect_bench against GNU find -iname '*.mp4';
#   under Wine, collect_bench.exe against cmd's dir /s /b /a-d;
# with the peak memory of the native runs. The trees live under the build
# folder and are deleted at the end.
#   bench/collect-bench.sh            (builds what it needs first)
# RUNS (default 5), DAYS (default "10 30 70") and PARTS (default
# "native wine") choose what is measured.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
native_build=${NATIVE_BUILD:-build/collect-bench}
win_build=${WIN_BUILD:-build/collect-win64}
trees=$root/$native_build/trees
runs=${RUNS:-5}
days_list=${DAYS:-10 30 70}
parts=${PARTS:-native wine}

cmake --preset native-bench -B "$native_build" >/dev/null
cmake --build "$native_build" -j2 --target collect_bench >/dev/null
cmake --preset win64 -B "$win_build" -DORVALEN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$win_build" -j2 --target collect_bench >/dev/null
native_exe=$root/$native_build/bench/collect_bench
win_exe=$root/$win_build/bench/collect_bench.exe

cleanup() { rm -rf "$trees"; }
trap cleanup EXIT
rm -rf "$trees"
mkdir -p "$trees"
for days in $days_list; do
  python3 bench/make-clip-tree.py "$trees/d$days" "$days"
done

mean_of() { python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]; print(" ".join("%.4f" % x["mean"] for x in r))' "$1"; }
peak_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}'; }

measure_native() {
  echo "== native: collect_bench vs find -iname '*.mp4' (mean of $runs runs, warm cache)"
  # thp_s: the same run with glibc's malloc on transparent huge pages, which
  # shows how much of the time goes to page faults for the list of paths.
  printf '%-6s %8s %8s %10s %10s %7s %12s %10s %10s %8s %9s\n' days files clips bench_s find_s ratio us_per_file \
    bench_kB find_kB thp_s thp_ratio
  for days in $days_list; do
    tree=$trees/d$days
    files=$(find "$tree" -type f | wc -l)
    clips=$("$native_exe" "$tree" 2>/dev/null)
    hyperfine -N -w 2 -r "$runs" --export-json "$trees/native$days.json" \
      "$native_exe $tree" "find $tree -iname *.mp4" \
      "env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 $native_exe $tree" >/dev/null
    read -r bench_s find_s thp_s < <(mean_of "$trees/native$days.json")
    printf '%-6s %8s %8s %10s %10s %7.2f %12.2f %10s %10s %8s %9.2f\n' "$days" "$files" "$clips" "$bench_s" \
      "$find_s" "$(bc -l <<<"$bench_s / $find_s")" "$(bc -l <<<"$bench_s * 1000000 / $files")" \
      "$(peak_kb "$native_exe" "$tree")" "$(peak_kb find "$tree" -iname '*.mp4')" "$thp_s" \
      "$(bc -l <<<"$thp_s / $find_s")"
  done
}

measure_wine() {
  echo "== Wine: collect_bench.exe vs cmd /c dir /s /b /a-d <root>\\*.mp4 (mean of $runs runs)"
  source scripts/wine-env.sh "$win_build"
  # hyperfine -N splits its commands like a shell: the single quotes keep
  # the backslashes of the Windows paths.
  printf '%-6s %8s %10s %10s %7s %12s %16s\n' days clips bench_s dir_s ratio us_per_file in_process_ms
  for days in $days_list; do
    tree=$trees/d$days
    wtree="Z:${tree//\//\\}"
    files=$(find "$tree" -type f | wc -l)
    clips=$(wine "$win_exe" "$wtree" 2>/dev/null | tr -d '\r')
    inproc=$(wine "$win_exe" "$wtree" 2>&1 >/dev/null | tr -d '\r' | awk '{print $4}')
    hyperfine -N -w 1 -r "$runs" --export-json "$trees/wine$days.json" \
      "wine $win_exe '$wtree'" "wine cmd /c dir /s /b /a-d '$wtree\\*.mp4'" >/dev/null
    read -r bench_s dir_s < <(mean_of "$trees/wine$days.json")
    printf '%-6s %8s %10s %10s %7.3f %12.2f %16s\n' "$days" "$clips" "$bench_s" "$dir_s" \
      "$(bc -l <<<"$bench_s / $dir_s")" "$(bc -l <<<"$bench_s * 1000000 / $files")" "$inproc"
  done
}

for part in $parts; do
  case $part in
    native) measure_native ;;
    # In a subshell: wine-env.sh sets its own exit trap, which stops Wine
    # and would replace the one that deletes the trees.
    wine) (measure_wine) ;;
  esac
done

#!/usr/bin/env bash
# Measures the check that Run makes of every clip against the collection of
# the same clips (search and filter), in the same process over the same
# tree: 70 days of footage (100,800 clips, plus 10% other files), each clip
# a copy of ffmpeg's small clip from the tests, 20 of them spoilt (10 cut to
# half their size, 10 emptied). Natively with clipcheck_bench, under Wine
# with clipcheck_bench.exe. Also shown: opening and closing every clip, the
# floor of any check that reads the clips, and the check's share of the
# work of a Run (the check plus writing the lists and the script).
#   bench/clipcheck-bench.sh            (builds what it needs first)
# RUNS (default 5), WINE_RUNS (default 3), DAYS (default 70) and PARTS
# (default "native wine") choose what is measured.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
native_build=${NATIVE_BUILD:-build/collect-bench}
win_build=${WIN_BUILD:-build/collect-win64}
work=$root/$native_build/clipcheck-trees
runs=${RUNS:-5}
wine_runs=${WINE_RUNS:-3}
days=${DAYS:-70}
parts=${PARTS:-native wine}

cmake --preset native-bench -B "$native_build" >/dev/null
cmake --build "$native_build" -j2 --target clipcheck_bench >/dev/null
cmake --preset win64 -B "$win_build" -DORVALEN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$win_build" -j2 --target clipcheck_bench >/dev/null
native_exe=$root/$native_build/bench/clipcheck_bench
win_exe=$root/$win_build/bench/clipcheck_bench.exe

cleanup() { rm -rf "$work"; }
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work/scratch"
tree=$work/d$days
python3 bench/make-clip-tree.py "$tree" "$days" --clip tests/collect/clips/ffmpeg-clip.mp4 --damaged 20

# The medians line of clipcheck_bench as a row of the table.
report() {
  python3 -c '
import sys
host, line = sys.argv[1], sys.argv[2]
m = dict(kv.split("=") for kv in line.split()[1:])
c, o, k, w = (float(m[x]) for x in ("collect", "open", "check", "merge"))
print("%-7s %11.0f %9.0f %10.0f %9.0f %14.1f %13.1f %12.1f %10.0f%%" % (
    host, c, o, k, w, k / c, o / c, k / o, 100 * k / (k + w)))' "$1" "$2"
}

echo "== $days days: $(find "$tree" -type f | wc -l) files; medians in ms (native $runs runs, Wine $wine_runs runs)"
printf '%-7s %11s %9s %10s %9s %14s %13s %12s %11s\n' host collect_ms open_ms check_ms merge_ms check/collect \
  open/collect check/open check_share
for part in $parts; do
  case $part in
    native)
      out=$("$native_exe" "$tree" "$work/scratch" "$runs")
      echo "$out" | grep '^run' >&2
      report native "$(echo "$out" | tail -n 1)"
      ;;
    wine)
      # In a subshell: wine-env.sh sets its own exit trap, which stops Wine
      # and would replace the one that deletes the trees.
      (
        source scripts/wine-env.sh "$win_build"
        out=$(wine "$win_exe" "Z:${tree//\//\\}" "Z:${work//\//\\}\\scratch" "$wine_runs" | tr -d '\r')
        echo "$out" | grep '^run' >&2
        report wine "$(echo "$out" | tail -n 1)"
      )
      ;;
  esac
done

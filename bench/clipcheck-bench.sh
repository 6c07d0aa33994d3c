#!/usr/bin/env bash
# Measures the check that Run makes of every clip against the collection of
# the same clips (search and filter), in the same process over the same
# tree: 70 days of footage (100,800 clips, plus 10% other files), each clip
# a copy of ffmpeg's small clip from the tests, 20 of them spoilt (10 cut to
# half their size, 10 emptied). Natively with clipcheck_bench, under Wine
# with clipcheck_bench.exe. Also shown: opening and closing every clip, the
# floor of any check that reads the clips, and the check's share of the
# work of a Run (the check plus writing the lists and the script), and the
# check with 16 clips in flight against one at a time (inflight/check).
# The parts slow-native and slow-wine run both checks over 7 days (10,080
# clips) through a double of the check that waits WAIT_US (default 1000)
# microseconds before every open and every read, as a memory card in a USB
# reader or a share over Wi-Fi does.
#   bench/clipcheck-bench.sh            (builds what it needs first)
# RUNS (default 5), WINE_RUNS (default 3), SLOW_RUNS (default 3), DAYS
# (default 70) and PARTS (default "native wine slow-native slow-wine")
# choose what is measured.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
native_build=${NATIVE_BUILD:-build/collect-bench}
win_build=${WIN_BUILD:-build/collect-win64}
work=$root/$native_build/clipcheck-trees
runs=${RUNS:-5}
wine_runs=${WINE_RUNS:-3}
slow_runs=${SLOW_RUNS:-3}
wait_us=${WAIT_US:-1000}
days=${DAYS:-70}
parts=${PARTS:-native wine slow-native slow-wine}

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
slow_tree=$work/d7
if [[ $parts == *slow* ]]; then
  python3 bench/make-clip-tree.py "$slow_tree" 7 --clip tests/collect/clips/ffmpeg-clip.mp4 --damaged 20
fi

# The medians line of clipcheck_bench as a row of the table.
report() {
  python3 -c '
import sys
host, line = sys.argv[1], sys.argv[2]
m = dict(kv.split("=") for kv in line.split()[1:])
c, o, k, f, w = (float(m[x]) for x in ("collect", "open", "check", "inflight", "merge"))
print("%-11s %11.0f %9.0f %10.0f %12.0f %9.0f %14.1f %13.1f %12.1f %10.0f%% %14.2f" % (
    host, c, o, k, f, w, k / c, o / c, k / o, 100 * k / (k + w), f / k))' "$1" "$2"
}

echo "== $days days: $(find "$tree" -type f | wc -l) files; slow device: 7 days, ${wait_us} us per open and read;"
echo "   medians in ms (native $runs runs, Wine $wine_runs runs, slow device $slow_runs runs)"
printf '%-11s %11s %9s %10s %12s %9s %14s %13s %12s %11s %14s\n' host collect_ms open_ms check_ms inflight_ms \
  merge_ms check/collect open/collect check/open check_share inflight/check
# Under Wine: the Windows program over the tree, with the given runs and
# wait; in a subshell, since wine-env.sh sets its own exit trap, which stops
# Wine and would replace the one that deletes the trees.
wine_bench() {
  (
    source scripts/wine-env.sh "$win_build"
    wine "$win_exe" "Z:${1//\//\\}" "Z:${work//\//\\}\\scratch" "$2" "$3" | tr -d '\r'
  )
}
for part in $parts; do
  case $part in
    native) out=$("$native_exe" "$tree" "$work/scratch" "$runs") ;;
    wine) out=$(wine_bench "$tree" "$wine_runs" 0) ;;
    slow-native) out=$("$native_exe" "$slow_tree" "$work/scratch" "$slow_runs" "$wait_us") ;;
    slow-wine) out=$(wine_bench "$slow_tree" "$slow_runs" "$wait_us") ;;
    *) echo "unknown part $part" >&2; exit 2 ;;
  esac
  echo "$out" | grep '^run' >&2
  report "$part" "$(echo "$out" | tail -n 1)"
done

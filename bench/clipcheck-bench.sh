#!/usr/bin/env bash
# Measures the check that Run makes of every clip against the collection of
# the same clips (search and filter), in the same process over the same
# tree: 70 days of footage (100,800 clips, plus 10% other files), each clip
# a copy of a one-minute clip that ffmpeg makes as a camera does (H.264 and
# AAC sound, the moov box with its sample tables at the end), its mdat box
# made 20 MB long as a hole in a sparse file; 20 of them spoilt (10 cut to
# half their size, 10 emptied). Natively with clipcheck_bench, under Wine
# with clipcheck_bench.exe. Also shown: opening and closing every clip, the
# floor of any check that reads the clips, and the check's share of the
# work of a Run (the check plus writing the lists and the script), and the
# check with 16 clips in flight against one at a time (inflight/check).
# The parts slow-native and slow-wine run both checks over 7 days (10,080
# clips) through a double of the check that waits WAIT_US (default 1000)
# microseconds before every open and every read, as a memory card in a USB
# reader or a share over Wi-Fi does. The part fragments checks FRAG_DAYS
# (default 7: 10,080 clips) of fragmented one-minute clips (a moov box with
# mvex, then a moof and an mdat box each second, every mdat box's contents a
# hole) natively, against reading each clip's moov and moof boxes once
# (open, a read per top-level header, a read per moov or moof box, close:
# boxes_ms); the medians line of every part carries that floor too.
#   bench/clipcheck-bench.sh            (builds what it needs first)
# RUNS (default 5), WINE_RUNS (default 3), SLOW_RUNS (default 3), DAYS
# (default 70) and PARTS (default "native wine slow-native slow-wine";
# "fragments" is measured only when named)
# choose what is measured. BASE_REV names a commit whose check is measured
# too, in the parts native and wine, on the same tree, built from that
# commit's sources (git archive) in the build folder; its rows are marked
# "base" and the last lines give this check's time as a ratio of that one's.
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
base_rev=${BASE_REV:-}

cmake --preset native-bench -B "$native_build" >/dev/null
cmake --build "$native_build" -j2 --target clipcheck_bench >/dev/null
cmake --preset win64 -B "$win_build" -DORVALEN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$win_build" -j2 --target clipcheck_bench >/dev/null
native_exe=$root/$native_build/bench/clipcheck_bench
win_exe=$root/$win_build/bench/clipcheck_bench.exe
if [[ -n $base_rev ]]; then
  base_src=$root/build/clipcheck-base
  # Kept between measurements of the same commit, so that only what
  # changed is built again.
  if [[ $(cat "$base_src/.rev" 2>/dev/null) != $(git rev-parse "$base_rev") ]]; then
    rm -rf "$base_src"
    mkdir -p "$base_src"
    git archive "$base_rev" | tar -x -C "$base_src"
    git rev-parse "$base_rev" >"$base_src/.rev"
  fi
  (
    cd "$base_src"
    cmake --preset native-bench >/dev/null
    cmake --build build/native-bench -j2 --target clipcheck_bench >/dev/null
    if [[ $parts == *wine* ]]; then
      cmake --preset win64 -B build/win64 -DORVALEN_BUILD_BENCHMARKS=ON >/dev/null
      cmake --build build/win64 -j2 --target clipcheck_bench >/dev/null
    fi
  )
fi

cleanup() { rm -rf "$work"; }
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work/scratch"
tree=$work/d$days
clip=$work/camera-clip.mp4
ffmpeg -v error -y -f lavfi -i testsrc=duration=60:size=320x180:rate=15 \
  -f lavfi -i sine=frequency=440:sample_rate=16000:duration=60 -c:v libx264 -preset ultrafast -g 30 -bf 0 \
  -pix_fmt yuv420p -c:a aac -b:a 24k -shortest -fflags +bitexact -flags +bitexact "$clip"
python3 bench/make-clip-tree.py "$tree" "$days" --clip "$clip" --mdat-bytes 20000000 --damaged 20
frag_tree=$work/fragments
if [[ $parts == *fragments* ]]; then
  frag_clip=$work/fragmented-clip.mp4
  ffmpeg -v error -y -f lavfi -i testsrc=duration=60:size=320x180:rate=15 \
    -f lavfi -i sine=frequency=440:sample_rate=16000:duration=60 -c:v libx264 -preset ultrafast -g 30 -bf 0 \
    -pix_fmt yuv420p -c:a aac -b:a 24k -shortest -fflags +bitexact -flags +bitexact \
    -movflags +frag_keyframe+empty_moov+default_base_moof -frag_duration 1000000 "$frag_clip"
  python3 bench/make-clip-tree.py "$frag_tree" "${FRAG_DAYS:-7}" --clip "$frag_clip" --mdat-holes
fi
slow_tree=$work/d7
if [[ $parts == *slow* ]]; then
  python3 bench/make-clip-tree.py "$slow_tree" 7 --clip "$clip" --mdat-bytes 20000000 --damaged 20
fi

# The medians line of clipcheck_bench as a row of the table.
report() {
  python3 -c '
import sys
host, line = sys.argv[1], sys.argv[2]
m = dict(kv.split("=") for kv in line.split()[1:])
c, o, k, w = (float(m[x]) for x in ("collect", "open", "check", "merge"))
f = float(m.get("inflight", "nan"))
print("%-11s %11.0f %9.0f %10.0f %12.0f %9.0f %14.1f %13.1f %12.1f %10.0f%% %14.2f" % (
    host, c, o, k, f, w, k / c, o / c, k / o, 100 * k / (k + w), f / k))' "$1" "$2"
}

echo "== $days days: $(find "$tree" -type f | wc -l) files; slow device: 7 days, ${wait_us} us per open and read;"
echo "   medians in ms (native $runs runs, Wine $wine_runs runs, slow device $slow_runs runs)"
printf '%-11s %11s %9s %10s %12s %9s %14s %13s %12s %11s %14s\n' host collect_ms open_ms check_ms inflight_ms \
  merge_ms check/collect open/collect check/open check_share inflight/check
# Under Wine: a Windows program over a tree, with the given runs and wait;
# in a subshell, since wine-env.sh sets its own exit trap, which stops Wine
# and would replace the one that deletes the trees.
wine_bench() {
  (
    source scripts/wine-env.sh "$win_build" >/dev/null
    wine "$1" "Z:${2//\//\\}" "Z:${work//\//\\}\\scratch" "$3" "$4" | tr -d '\r'
  )
}
# Runs one part's clipcheck_bench and prints its row; the medians line goes
# to $work/<label>.medians for the ratios. A base build from before the
# check in flight takes no wait argument and reports no inflight figure.
measure() {
  local label=$1 exe=$2 out
  case $label in
    native*) out=$("$exe" "$tree" "$work/scratch" "$runs") ;;
    fragments) out=$("$exe" "$frag_tree" "$work/scratch" "$runs") ;;
    wine*) out=$(wine_bench "$exe" "$tree" "$wine_runs" 0) ;;
    slow-native) out=$("$exe" "$slow_tree" "$work/scratch" "$slow_runs" "$wait_us") ;;
    slow-wine) out=$(wine_bench "$exe" "$slow_tree" "$slow_runs" "$wait_us") ;;
  esac
  echo "$out" | grep '^run' >&2
  echo "$out" | tail -n 1 >"$work/$label.medians"
  report "$label" "$(echo "$out" | tail -n 1)"
}

for part in $parts; do
  case $part in
    native | slow-native | fragments) exe=$native_exe base_exe=${base_src:-}/build/native-bench/bench/clipcheck_bench ;;
    wine | slow-wine) exe=$win_exe base_exe=${base_src:-}/build/win64/bench/clipcheck_bench.exe ;;
    *) echo "unknown part $part" >&2; exit 2 ;;
  esac
  measure "$part" "$exe"
  [[ -n $base_rev && $part != slow-* && $part != fragments ]] && measure "$part-base" "$base_exe"
  # The check against reading the clips' index boxes once.
  python3 -c '
import sys
m = dict(kv.split("=") for kv in open(sys.argv[2]).read().split()[1:])
if "boxes" in m:
    print("%s: check %.2fx reading each clip\x27s moov and moof boxes once" % (sys.argv[1], float(m["check"]) / float(m["boxes"])))' \
    "$part" "$work/$part.medians"
done
if [[ -n $base_rev ]]; then
  for part in $parts; do
    [[ $part == slow-* || $part == fragments ]] && continue
    python3 -c '
import sys
def check(path):
    return float(dict(kv.split("=") for kv in open(path).read().split()[1:])["check"])
print("%s: check %.2fx the check of %s" % (sys.argv[1], check(sys.argv[2]) / check(sys.argv[3]), sys.argv[4]))' \
      "$part" "$work/$part.medians" "$work/$part-base.medians" "$base_rev"
  done
fi

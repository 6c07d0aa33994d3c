#!/usr/bin/env bash
# Measures orvalen-merge's search, check and plan on a camera's 70 days of
# footage on local disk (100,800 clips, plus 10% other files; each clip a
# copy of a one-minute camera clip, H.264 and AAC with the moov box at the
# end, its mdat box 20 MB long as a hole in a sparse file): a dry run, which
# searches, checks every clip, rebuilds nothing, plans and decides every
# video and writes nothing. Against the floor: GNU find listing the clips
# plus moov_floor, a plain C++ loop that reads each listed clip's moov box
# once, run one after the other (find's output into a file, then the loop
# over it). Both warm-cache, natively, in one run each time, alternating;
# the ratio is of the medians, on the clock and in processor time. Memory:
# the peak resident size of orvalen-merge against that of moov_floor, which
# holds the clip list (its paths) and little else.
#   bench/merge-bench.sh            (builds what it needs first)
# RUNS (default 5) and DAYS (default 70) choose what is measured.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The release's own program: the static build of the linux-x86_64 preset.
build=${NATIVE_BUILD:-build/linux-x86_64}
runs=${RUNS:-5}
days=${DAYS:-70}

cmake --preset linux-x86_64 -B "$build" -DORVALEN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j2 --target orvalen-merge moov_floor >/dev/null
merge=$root/$build/src/console/orvalen-merge
floor=$root/$build/bench/moov_floor

work=$root/$build/merge-trees
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work/out" "$work/tmp"
tree=$work/d$days
clip=$work/camera-clip.mp4
ffmpeg -v error -y -f lavfi -i testsrc=duration=60:size=320x180:rate=15 \
  -f lavfi -i sine=frequency=440:sample_rate=16000:duration=60 -c:v libx264 -preset ultrafast -g 30 -bf 0 \
  -pix_fmt yuv420p -c:a aac -b:a 24k -shortest -fflags +bitexact -flags +bitexact "$clip"
python3 bench/make-clip-tree.py "$tree" "$days" --clip "$clip" --mdat-bytes 20000000

# One timed run: "wall cpu peak_kB" of the command, by GNU time.
timed() {
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>&1
  awk '{printf "%s %.2f %s\n", $1, $2 + $3, $4}' "$work/time"
}
merge_run() { TMPDIR=$work/tmp timed "$merge" "$tree" "$work/out" --dry-run --ffmpeg /bin/true; }
floor_run() {
  local find_t floor_t
  find_t=$(timed sh -c "find '$tree' -name '*.mp4' >'$work/list'")
  floor_t=$(timed sh -c "'$floor' <'$work/list'")
  # wall and processor time add up; the memory is the loop's.
  echo "$find_t $floor_t" | awk '{printf "%.2f %.2f %s\n", $1 + $4, $2 + $5, $6}'
}
# Every clip has its moov box; the other .mp4 files of the tree (two an
# hour, which the search's filter drops) have none, and the loop reads only
# their first bytes.
clips=$("$floor" < <(find "$tree" -name '*.mp4'))

# Warm the cache, then alternate.
merge_run >/dev/null
floor_run >/dev/null
: >"$work/merge.txt"
: >"$work/floor.txt"
for ((i = 0; i < runs; i++)); do
  merge_run >>"$work/merge.txt"
  floor_run >>"$work/floor.txt"
done
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
column_median() { awk -v c="$2" '{print $c}' "$1" | median; }
m_wall=$(column_median "$work/merge.txt" 1) m_cpu=$(column_median "$work/merge.txt" 2)
m_kb=$(column_median "$work/merge.txt" 3)
f_wall=$(column_median "$work/floor.txt" 1) f_cpu=$(column_median "$work/floor.txt" 2)
f_kb=$(column_median "$work/floor.txt" 3)
list_kb=$(( $(find "$tree" -name '*.mp4' | wc -c) / 1024 ))

echo "== orvalen-merge --dry-run vs find + moov_floor, $clips clips, median of $runs runs (warm cache)"
printf '%-22s %8s %8s %10s\n' "" wall_s cpu_s peak_kB
printf '%-22s %8s %8s %10s\n' "orvalen-merge" "$m_wall" "$m_cpu" "$m_kb"
printf '%-22s %8s %8s %10s\n' "find + moov_floor" "$f_wall" "$f_cpu" "$f_kb"
printf 'ratio wall %.2f, cpu %.2f (goal at most 1.5); memory %.2f of moov_floor (goal under 2); the paths are %s kB as text\n' \
  "$(bc -l <<<"$m_wall / $f_wall")" "$(bc -l <<<"$m_cpu / $f_cpu")" "$(bc -l <<<"$m_kb / $f_kb")" "$list_kb"

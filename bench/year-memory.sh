#!/usr/bin/env bash
# Measures orvalen-merge's time and memory on a year of one camera's clips:
# 525,600 one-minute clips (365 days of 24 hour folders of 60), each a hard
# link of one small real clip (H.264 and AAC, the moov box at the end), so
# that the tree costs only its folders; a dry run with --longest 1d, which
# searches, checks every clip, plans a video a day and writes nothing.
# Against the floor: GNU find listing the clips plus moov_floor, which reads
# each listed clip's moov box once. Warm cache; GNU time's wall clock and
# peak resident size, the median of RUNS (default 3) runs each.
#   bench/year-memory.sh [orvalen-merge]   (default: builds linux-x86_64's)
# DAYS (default 365) chooses how many days.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${NATIVE_BUILD:-build/linux-x86_64}
runs=${RUNS:-3}
days=${DAYS:-365}

cmake --preset linux-x86_64 -B "$build" -DORVALEN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j8 --target orvalen-merge moov_floor >/dev/null
merge=${1:-$root/$build/src/console/orvalen-merge}
floor=$root/$build/bench/moov_floor

work=${WORK:-$root/$build/year-tree}
mkdir -p "$work/out" "$work/tmp"
clip=$root/tests/recovery/clips/h264-aac.mp4
tree=$work/d$days
if [[ ! -f $tree/done ]]; then
  rm -rf "$tree"
  python3 - "$tree" "$days" "$clip" <<'PY'
import datetime, os, sys
root, days, clip = sys.argv[1], int(sys.argv[2]), sys.argv[3]
camera = os.path.join(root, "Porch")
start = datetime.datetime(2019, 7, 1)
# A file system keeps at most some 65,000 links of one file (ext4): each
# month links a copy of its own.
os.makedirs(root)
source = None
for hour in range(days * 24):
    if hour % (30 * 24) == 0:
        source = os.path.join(root, "clip-%d.mp4" % (hour // (30 * 24)))
        with open(clip, "rb") as original, open(source, "wb") as copy:
            copy.write(original.read())
    at = start + datetime.timedelta(hours=hour)
    folder = os.path.join(camera, at.strftime("%YY%mM%dD%HH"))
    os.makedirs(folder)
    for minute in range(60):
        os.link(source, os.path.join(folder, "%02dM00S.mp4" % minute))
open(os.path.join(root, "done"), "w").close()
PY
fi

timed() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1 || true
  cat "$work/time"
}
merge_run() { TMPDIR=$work/tmp timed "$merge" "$tree" "$work/out" --dry-run --longest 1d --ffmpeg /bin/true; }
floor_run() {
  local find_t floor_t
  find_t=$(timed sh -c "find '$tree' -name '*.mp4' >'$work/list'")
  floor_t=$(timed sh -c "'$floor' <'$work/list'")
  echo "$find_t $floor_t" | awk '{printf "%.2f %s\n", $1 + $3, $4}'
}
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
clips=$((days * 24 * 60))
echo "== orvalen-merge --dry-run --longest 1d vs find + moov_floor, $clips clips, median of $runs runs (warm cache)"
printf '%-22s %8s %10s %12s\n' "" wall_s peak_kB bytes_a_clip
printf '%-22s %8s %10s %12s\n' "orvalen-merge" "$(column_median "$work/merge.txt" 1)" \
  "$(column_median "$work/merge.txt" 2)" "$(($(column_median "$work/merge.txt" 2) * 1024 / clips))"
printf '%-22s %8s %10s %12s\n' "find + moov_floor" "$(column_median "$work/floor.txt" 1)" \
  "$(column_median "$work/floor.txt" 2)" "$(($(column_median "$work/floor.txt" 2) * 1024 / clips))"
echo "goal: at most the time measured before and at most 100 MB (102,400 kB) peak"

#!/usr/bin/env bash
# A year of one camera through orvalen-merge's preparation: 525,600
# one-minute clips (H.264 and AAC, the moov box at the end, the mdat box 20 MB
# long as a hole), each a hard link of one copy, so that the tree costs one
# clip on disk and the clips' moov boxes are read from the page cache;
# `--dry-run --longest 1d`, which searches, checks every clip, plans and
# decides every day's video (its own join planned too) and writes nothing.
# Against the floor: GNU find listing the clips plus moov_floor, a plain loop
# that reads each listed clip's moov box once. Time on the clock and the
# peak resident size, by GNU time, warm cache, one run each after one that
# warms it.
#   bench/year-dry-run.sh [orvalen-merge ...]
# With no program, the static build of the linux-x86_64 preset (built
# first); with several, each is measured on the same tree. DAYS (default
# 365) chooses how many days.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${NATIVE_BUILD:-build/linux-x86_64}
days=${DAYS:-365}
cmake --preset linux-x86_64 -B "$build" -DORVALEN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j8 --target orvalen-merge moov_floor >/dev/null
programs=("$@")
((${#programs[@]} > 0)) || programs=("$root/$build/src/console/orvalen-merge")
floor=$root/$build/bench/moov_floor

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out" "$work/tmp"
ffmpeg -v error -y -f lavfi -i testsrc=duration=60:size=320x180:rate=15 \
  -f lavfi -i sine=frequency=440:sample_rate=16000:duration=60 -c:v libx264 -preset ultrafast -g 30 -bf 0 \
  -pix_fmt yuv420p -c:a aac -b:a 24k -shortest -fflags +bitexact -flags +bitexact "$work/clip.mp4"
clips=$(python3 bench/make-clip-tree.py "$work/year" "$days" --clip "$work/clip.mp4" --mdat-bytes 20000000 \
  --links --count)

# "wall_s peak_kB" of one run. The dry run of a year exits with 1 when the
# target's drive could not hold its videos, which it says after all of
# them were planned; GNU time then writes a line of its own first.
timed() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/time"
}
echo "== $days days, $clips clips (hard links), --dry-run --longest 1d, warm cache"
printf '%-44s %8s %10s\n' "" wall_s peak_kB
for program in "${programs[@]}"; do
  run() { TMPDIR=$work/tmp timed "$program" "$work/year" "$work/out" --dry-run --longest 1d --ffmpeg /bin/true; }
  run >/dev/null
  read -r wall kb < <(run)
  printf '%-44s %8s %10s\n' "$(basename "$(dirname "$program")")/$(basename "$program")" "$wall" "$kb"
done
find "$work/year" -name '*.mp4' >/dev/null
read -r find_wall find_kb < <(timed sh -c "find '$work/year' -name '*.mp4' >'$work/list'")
read -r floor_wall floor_kb < <(timed sh -c "'$floor' <'$work/list'")
printf '%-44s %8.2f %10s\n' "find + moov_floor" "$(awk -v a="$find_wall" -v b="$floor_wall" 'BEGIN { print a + b }')" \
  "$floor_kb"

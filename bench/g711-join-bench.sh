#!/usr/bin/env bash
# A night of a G.711 camera joined by the console program itself: 60
# one-minute 720p clips with 8 kHz A-law sound (QuickTime-style files named
# .mp4, as such cameras write them), page cache dropped before each run, on
# a loop file system of each kind (ext4, btrfs): `cat` of the clips into one
# file, the own join on every core (ffmpeg encoding each clip's sound), the
# same under `taskset` to 2 cores, and ffmpeg's join (--join ffmpeg), in
# the same run. Prints each one's median wall and CPU time (user and system,
# children included), its ratios to `cat`, and what it adds to the drive.
#   sudo bench/g711-join-bench.sh      (RUNS=3 CLIPS=60 FS="ext4 btrfs" NATIVE_BUILD=build/native)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${RUNS:-3}
count=${CLIPS:-60}
systems=${FS:-ext4 btrfs}
[[ $(id -u) == 0 ]] || { echo "run as root: it mounts loop devices and drops the page cache" >&2; exit 1; }
command -v mkfs.btrfs >/dev/null || apt-get install -y -q btrfs-progs >/dev/null

build=${NATIVE_BUILD:-build/native}
cmake --build "$build" -j2 --target orvalen-merge >/dev/null
merge=$root/$build/src/console/orvalen-merge

work=$root/$build/g711-join-bench
mnt=$work/mnt
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  rm -f "$work/disk.img"
}
trap cleanup EXIT
mkdir -p "$work/clips" "$mnt"
for ((k = 0; k < 3; k++)); do
  clip=$work/clips/minute$k.mp4
  [[ -f $clip ]] || ffmpeg -v error -f lavfi -i "testsrc2=duration=60:size=1280x720:rate=25" \
    -f lavfi -i "sine=duration=60:sample_rate=8000:frequency=$((400 + 100 * k))" -ac 1 -c:v libx264 \
    -preset ultrafast -b:v 4M -maxrate 4M -bufsize 8M -g 50 -pix_fmt yuv420p -c:a pcm_alaw -shortest \
    -f mov -brand mp42 "$clip"
done
clips_bytes=$(($(stat -c %s "$work/clips/minute0.mp4") * count))

# "wall cpu" of a command, its children's CPU time counted.
timed() {
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" >/dev/null 2>&1
  awk '{printf "%s %.2f\n", $1, $2 + $3}' "$work/time"
}
cold() {
  sync
  echo 3 >/proc/sys/vm/drop_caches
}
used_kb() {
  sync
  df --output=used -k "$mnt" | tail -1
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for fs in $systems; do
  cleanup
  truncate -s $((clips_bytes * 3 + (1 << 30))) "$work/disk.img"
  case $fs in
  ext4) mkfs.ext4 -q -F "$work/disk.img" ;;
  btrfs) mkfs.btrfs -q -f "$work/disk.img" >/dev/null ;;
  esac
  mount -o loop "$work/disk.img" "$mnt"
  tree=$mnt/tree/Cam/2019Y07M18D08H
  mkdir -p "$tree" "$mnt/out" "$mnt/tmp"
  for ((i = 0; i < count; i++)); do
    cp --reflink=never "$work/clips/minute$((i % 3)).mp4" "$tree/$(printf '%02d' $((i % 60)))M00S.mp4"
  done
  touch -d '2 hours ago' "$tree"/*.mp4
  files=("$tree"/*.mp4)
  video=$mnt/out/Cam_2019_07_18_170000.mp4
  for what in cat own own2 ffmpeg; do : >"$work/$what.txt"; done
  # One run: "wall cpu added-kB" appended to $what.txt.
  run() {
    local what=$1
    shift
    cold
    local start_kb
    start_kb=$(used_kb)
    TMPDIR=$mnt/tmp timed "$@" | tr '\n' ' ' >>"$work/$what.txt"
    echo $(($(used_kb) - start_kb)) >>"$work/$what.txt"
  }
  for ((r = 0; r < runs; r++)); do
    run cat sh -c 'cat "$@" >"$0"' "$mnt/out/cat.bin" "${files[@]}"
    rm "$mnt/out/cat.bin"
    for what in own own2 ffmpeg; do
      case $what in
      own) run own "$merge" "$mnt/tree" "$mnt/out" ;;
      own2) run own2 taskset -c 0,1 "$merge" "$mnt/tree" "$mnt/out" ;;
      ffmpeg) run ffmpeg "$merge" "$mnt/tree" "$mnt/out" --join ffmpeg ;;
      esac
      [[ -f $video ]] || { echo "$what made no video" >&2; exit 1; }
      [[ $what == own ]] && size_kb=$(($(stat -c %s "$video") / 1024))
      rm "$video"
    done
  done
  cat_wall=$(awk '{print $1}' "$work/cat.txt" | median)
  cat_cpu=$(awk '{print $2}' "$work/cat.txt" | median)
  echo "$fs, $count clips of $(($(stat -c %s "$work/clips/minute0.mp4") / 1024)) kB, video $size_kb kB, medians of $runs runs:"
  for what in cat own own2 ffmpeg; do
    wall=$(awk '{print $1}' "$work/$what.txt" | median)
    cpu=$(awk '{print $2}' "$work/$what.txt" | median)
    added=$(awk '{print $3}' "$work/$what.txt" | median)
    label=$what
    [[ $what == own ]] && label="own join, $(nproc) cores"
    [[ $what == own2 ]] && label="own join, 2 cores (taskset)"
    [[ $what == ffmpeg ]] && label="--join ffmpeg"
    awk -v l="$label" -v w="$wall" -v c="$cpu" -v a="$added" -v cw="$cat_wall" -v cc="$cat_cpu" -v s="$size_kb" \
      'BEGIN { printf "  %-28s %6.2f s wall (%.2fx cat), %6.2f s CPU (%.1fx cat), adds %d kB (%.1f %% of the video)\n",
               l, w, w / cw, c, c / (cc > 0 ? cc : 0.01), a, a * 100 / s }'
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

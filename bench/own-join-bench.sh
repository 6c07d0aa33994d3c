#!/usr/bin/env bash
# A night's join by orvalen-merge itself against `cat` of the same clips
# into one file, with ffmpeg's join of them (--join ffmpeg) beside it, in
# one run: 60 one-minute clips of 1280x720 at 25 frames a second (H.264 at
# 4 Mb/s and AAC, the moov box at the end, as ffmpeg writes them), on
# ext4, btrfs and XFS file systems of loop devices made for the run, each
# join with the page cache dropped first (as root: /proc/sys/vm/drop_caches).
# Reports, per file system, the median wall and processor time of each,
# the ratios to cat, and how much of the disk each video took (df's used
# space before and after it, synced): on btrfs and XFS the own join shares
# the clips' blocks.
#   sudo bench/own-join-bench.sh       (builds what it needs first)
# RUNS (default 3) and CLIPS (default 60) choose what is measured; FS
# (default "ext4 btrfs xfs") which file systems.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${RUNS:-3}
count=${CLIPS:-60}
systems=${FS:-ext4 btrfs xfs}
[[ $(id -u) == 0 ]] || { echo "run as root: it mounts loop devices and drops the page cache" >&2; exit 1; }
command -v mkfs.btrfs >/dev/null && command -v mkfs.xfs >/dev/null ||
  apt-get install -y -q btrfs-progs xfsprogs >/dev/null

# The release's own program: the static build of the linux-x86_64 preset.
build=${NATIVE_BUILD:-build/linux-x86_64}
cmake --preset linux-x86_64 -B "$build" >/dev/null
cmake --build "$build" -j2 --target orvalen-merge >/dev/null
merge=$root/$build/src/console/orvalen-merge

work=$root/$build/own-join-bench
mnt=$work/mnt
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  rm -f "$work/disk.img"
}
trap cleanup EXIT
mkdir -p "$work/clips" "$mnt"
# Three different minutes, taken in turn: every clip is a file of its own.
for ((k = 0; k < 3; k++)); do
  clip=$work/clips/minute$k.mp4
  [[ -f $clip ]] || ffmpeg -v error -f lavfi -i "testsrc2=duration=60:size=1280x720:rate=25" \
    -f lavfi -i "sine=duration=60:frequency=$((400 + 100 * k))" -c:v libx264 -preset ultrafast -b:v 4M \
    -maxrate 4M -bufsize 8M -g 50 -pix_fmt yuv420p -c:a aac -shortest "$clip"
done
clips_bytes=$(( $(stat -c %s "$work/clips/minute0.mp4") * count ))

timed() { # "wall cpu" of the command, its output dropped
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

results=$work/results.txt
: >"$results"
for fs in $systems; do
  cleanup
  truncate -s $((clips_bytes * 3 + (1 << 30))) "$work/disk.img"
  case $fs in
  ext4) mkfs.ext4 -q -F "$work/disk.img" ;;
  btrfs) mkfs.btrfs -q -f "$work/disk.img" >/dev/null ;;
  xfs) mkfs.xfs -q -f -m reflink=1 "$work/disk.img" ;;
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
  : >"$work/cat.txt"
  : >"$work/own.txt"
  : >"$work/ffmpeg.txt"
  for ((r = 0; r < runs; r++)); do
    cold
    before=$(used_kb)
    timed sh -c 'cat "$@" >"$0"' "$mnt/out/cat.bin" "${files[@]}" | tr '\n' ' ' >>"$work/cat.txt"
    echo $(($(used_kb) - before)) >>"$work/cat.txt"
    rm "$mnt/out/cat.bin"
    cold
    before=$(used_kb)
    TMPDIR=$mnt/tmp timed "$merge" "$mnt/tree" "$mnt/out" | tr '\n' ' ' >>"$work/own.txt"
    echo $(($(used_kb) - before)) >>"$work/own.txt"
    [[ -f $video ]] || { echo "the own join made no video" >&2; exit 1; }
    rm "$video"
    cold
    before=$(used_kb)
    TMPDIR=$mnt/tmp timed "$merge" "$mnt/tree" "$mnt/out" --join ffmpeg | tr '\n' ' ' >>"$work/ffmpeg.txt"
    echo $(($(used_kb) - before)) >>"$work/ffmpeg.txt"
    [[ -f $video ]] || { echo "ffmpeg's join made no video" >&2; exit 1; }
    rm "$video"
  done
  for what in cat own ffmpeg; do
    printf '%s %s %s %s %s\n' "$fs" "$what" "$(awk '{print $1}' "$work/$what.txt" | median)" \
      "$(awk '{print $2}' "$work/$what.txt" | median)" "$(awk '{print $3}' "$work/$what.txt" | median)" >>"$results"
  done
  umount "$mnt"
done

echo "== $count one-minute clips, $((clips_bytes / 1048576)) MiB, page cache dropped, median of $runs runs"
printf '%-7s %-28s %8s %8s %10s %9s %10s\n' fs "" wall_s cpu_s disk_MiB wall/cat disk/clips
while read -r fs what wall cpu kb; do
  [[ $what == cat ]] && cat_wall=$wall
  name=$([[ $what == cat ]] && echo "cat" || ([[ $what == own ]] && echo "orvalen-merge" || echo "orvalen-merge --join ffmpeg"))
  printf '%-7s %-28s %8s %8s %10.1f %9.2f %10.4f\n' "$fs" "$name" "$wall" "$cpu" "$(bc -l <<<"$kb / 1024")" \
    "$(bc -l <<<"$wall / $cat_wall")" "$(bc -l <<<"$kb * 1024 / $clips_bytes")"
done <"$results"
echo "goals: the own join at most 1.1x cat on ext4; on btrfs and XFS at most 0.2x cat, the video adding at most 1 % of its size"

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
# the clips' blocks. What making the video durable costs: cat followed by
# `sync` of its file (fsync) beside plain cat, and the night with
# --move-merged (the video, the move note and the folders synced, the 60
# clips moved; moved back between runs, untimed). BEFORE names another
# orvalen-merge (such as one built from an earlier commit) measured beside
# this one in the same runs, plain and with --move-merged.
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
before=${BEFORE:-}
[[ -z $before || -x $before ]] || { echo "BEFORE: $before is no program" >&2; exit 1; }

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

# "wall cpu on_disk" of the command, its output dropped; on_disk adds the
# time of the file system's sync right after it: until what it wrote is on
# the disk, whether the command waited for that or not.
timed() {
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" >/dev/null 2>&1
  /usr/bin/time -f '%e' -o "$work/synced" sync -f "$mnt"
  awk -v synced="$(cat "$work/synced")" '{printf "%s %.2f %.2f\n", $1, $2 + $3, $1 + synced}' "$work/time"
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
  mkdir -p "$tree" "$mnt/out" "$mnt/tmp" "$mnt/merged"
  for ((i = 0; i < count; i++)); do
    cp --reflink=never "$work/clips/minute$((i % 3)).mp4" "$tree/$(printf '%02d' $((i % 60)))M00S.mp4"
  done
  touch -d '2 hours ago' "$tree"/*.mp4
  files=("$tree"/*.mp4)
  video=$mnt/out/Cam_2019_07_18_170000.mp4
  whats="cat catsync own move ffmpeg${before:+ beforeown beforemove}"
  for what in $whats; do : >"$work/$what.txt"; done
  # One night of `program` with the arguments after it, into $what.txt;
  # its video removed, and with --move-merged its clips put back.
  night() {
    local what=$1 program=$2
    shift 2
    cold
    local start_kb
    start_kb=$(used_kb)
    TMPDIR=$mnt/tmp timed "$program" "$mnt/tree" "$mnt/out" "$@" | tr '\n' ' ' >>"$work/$what.txt"
    echo $(($(used_kb) - start_kb)) >>"$work/$what.txt"
    [[ -f $video ]] || { echo "$what made no video" >&2; exit 1; }
    rm "$video"
    if [[ -d $mnt/merged/tree ]]; then
      mkdir -p "$tree"
      mv "$mnt/merged/tree/Cam/2019Y07M18D08H/"*.mp4 "$tree/"
      rm -r "$mnt/merged/tree"
      [[ $(ls "$tree" | wc -l) == "$count" ]] || { echo "$what: the clips did not all come back" >&2; exit 1; }
    fi
  }
  for ((r = 0; r < runs; r++)); do
    cold
    start=$(used_kb)
    timed sh -c 'cat "$@" >"$0"' "$mnt/out/cat.bin" "${files[@]}" | tr '\n' ' ' >>"$work/cat.txt"
    echo $(($(used_kb) - start)) >>"$work/cat.txt"
    rm "$mnt/out/cat.bin"
    cold
    start=$(used_kb)
    timed sh -c 'cat "$@" >"$0" && sync "$0"' "$mnt/out/cat.bin" "${files[@]}" | tr '\n' ' ' >>"$work/catsync.txt"
    echo $(($(used_kb) - start)) >>"$work/catsync.txt"
    rm "$mnt/out/cat.bin"
    night own "$merge"
    night move "$merge" --move-merged "$mnt/merged"
    if [[ -n $before ]]; then
      night beforeown "$before"
      night beforemove "$before" --move-merged "$mnt/merged"
    fi
    night ffmpeg "$merge" --join ffmpeg
  done
  for what in $whats; do
    printf '%s %s %s %s %s %s\n' "$fs" "$what" "$(awk '{print $1}' "$work/$what.txt" | median)" \
      "$(awk '{print $2}' "$work/$what.txt" | median)" "$(awk '{print $3}' "$work/$what.txt" | median)" \
      "$(awk '{print $4}' "$work/$what.txt" | median)" >>"$results"
  done
  umount "$mnt"
done

echo "== $count one-minute clips, $((clips_bytes / 1048576)) MiB, page cache dropped, median of $runs runs"
printf '%-7s %-36s %8s %8s %10s %9s %10s %9s %10s\n' fs "" wall_s cpu_s disk_MiB wall/cat disk/clips \
  on_disk_s /cat
while read -r fs what wall cpu on_disk kb; do
  [[ $what == cat ]] && cat_wall=$wall && cat_on_disk=$on_disk
  case $what in
  cat) name="cat" ;;
  catsync) name="cat, then sync of its file" ;;
  own) name="orvalen-merge" ;;
  move) name="orvalen-merge --move-merged" ;;
  beforeown) name="BEFORE" ;;
  beforemove) name="BEFORE --move-merged" ;;
  ffmpeg) name="orvalen-merge --join ffmpeg" ;;
  esac
  printf '%-7s %-36s %8s %8s %10.1f %9.2f %10.4f %9s %10.2f\n' "$fs" "$name" "$wall" "$cpu" \
    "$(bc -l <<<"$kb / 1024")" "$(bc -l <<<"$wall / $cat_wall")" "$(bc -l <<<"$kb * 1024 / $clips_bytes")" \
    "$on_disk" "$(bc -l <<<"$on_disk / $cat_on_disk")"
done <"$results"
echo "on_disk: the command and the file system's sync after it; /cat: against cat's"
echo "goals: the own join at most 1.1x cat on ext4; on btrfs and XFS at most 0.2x cat, the video adding at most 1 % of its size"

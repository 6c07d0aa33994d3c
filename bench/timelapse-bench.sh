#!/usr/bin/env bash
# A day's time-lapse at 60x by orvalen-merge against the fastest ffmpeg
# time-lapse of the same video (`-skip_frame nokey`, `setpts=PTS/60`,
# libx264 `ultrafast`, pictures passed through at their own times) and
# against reading the key frames' bytes once (each at its offset, as
# ffprobe lists them), in one run, for H.264 and for H.265.
#
# The day is 1,440 one-minute clips of 1280x720 at 25 frames a second, a
# key frame every 2 s (CLIPS chooses fewer): three different minutes
# encoded once (libx264 and libx265 `ultrafast`, 4 Mb/s), copied in turn
# into the camera's hour folders as clones on a btrfs file system of a loop
# device made for the run, so that the day's 43 GB of clips take the disk
# of three minutes; orvalen-merge joins them into the day's video, which
# shares their blocks too. Each timed step starts with the page cache
# dropped (as root: /proc/sys/vm/drop_caches).
#
# Reports each step's wall time and the ratios; the time-lapse's length
# against 24 min (± one key frame interval) and, unless VERIFY=0, its
# pictures and durations against the video's key frames
# (tests/timelapse/check_timelapse.py: framemd5 against ffmpeg
# -skip_frame nokey, ffprobe and qtdemux).
#   sudo bench/timelapse-bench.sh      (builds what it needs first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
count=${CLIPS:-1440}
codecs=${CODECS:-h264 h265}
[[ $(id -u) == 0 ]] || { echo "run as root: it mounts a loop device and drops the page cache" >&2; exit 1; }
command -v mkfs.btrfs >/dev/null || apt-get install -y -q btrfs-progs >/dev/null

build=${NATIVE_BUILD:-build/linux-x86_64}
cmake --preset linux-x86_64 -B "$build" >/dev/null
cmake --build "$build" -j8 --target orvalen-merge >/dev/null
merge=$root/$build/src/console/orvalen-merge

work=$root/$build/timelapse-bench
mnt=$work/mnt
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  rm -f "$work/disk.img"
}
trap cleanup EXIT
mkdir -p "$work/clips" "$mnt"
cold() {
  sync
  echo 3 >/proc/sys/vm/drop_caches
}
wall() { # seconds of wall time of the command, its output in $work/out.txt
  local start end
  start=$(date +%s.%N)
  "$@" >"$work/out.txt" 2>&1
  end=$(date +%s.%N)
  bc -l <<<"$end - $start"
}

for codec in $codecs; do
  for ((k = 0; k < 3; k++)); do
    clip=$work/clips/$codec-minute$k.mp4
    if [[ $codec == h264 ]]; then
      encoder=(-c:v libx264 -preset ultrafast -g 50 -keyint_min 50 -sc_threshold 0)
    else
      encoder=(-c:v libx265 -preset ultrafast -x265-params log-level=error:keyint=50:min-keyint=50:scenecut=0)
    fi
    [[ -f $clip ]] || ffmpeg -v error -f lavfi -i "testsrc2=duration=60:size=1280x720:rate=25" \
      -vf "hue=h=$((60 * k))" "${encoder[@]}" -b:v 4M -maxrate 4M -bufsize 8M -pix_fmt yuv420p -tag:v \
      "$([[ $codec == h264 ]] && echo avc1 || echo hvc1)" "$clip"
  done
done

echo "== $count one-minute 1280x720 clips, a key frame every 2 s, page cache dropped before each step"
printf '%-5s %-40s %9s %9s\n' codec step wall_s ratio
for codec in $codecs; do
  cleanup
  truncate -s 64G "$work/disk.img"
  mkfs.btrfs -q -f "$work/disk.img" >/dev/null
  mount -o loop "$work/disk.img" "$mnt"
  mkdir -p "$mnt/out" "$mnt/tmp" "$mnt/minutes"
  cp "$work/clips/$codec"-minute*.mp4 "$mnt/minutes/"
  for ((i = 0; i < count; i++)); do
    hour=$(printf '2019Y07M18D%02dH' $((i / 60)))
    mkdir -p "$mnt/tree/Cam/$hour"
    cp --reflink=always "$mnt/minutes/$codec-minute$((i % 3)).mp4" "$mnt/tree/Cam/$hour/$(printf '%02dM00S.mp4' $((i % 60)))"
  done
  find "$mnt/tree" -name '*.mp4' -exec touch -d '2 hours ago' {} +
  TMPDIR=$mnt/tmp "$merge" "$mnt/tree" "$mnt/out" --gmt 0 >/dev/null
  video=$(ls "$mnt/out"/*.mp4)
  timelapse=${video%.mp4}_timelapse.mp4

  # The key frames' places, listed before any step is timed (ffprobe
  # prints size before pos, whatever the order asked).
  ffprobe -v error -select_streams v:0 -show_entries packet=pos,size,flags -of csv=p=0 "$video" |
    awk -F, '$3 ~ /K/ {print $2, $1}' >"$work/keys.txt"
  cold
  read_s=$(wall python3 -c '
import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
total = 0
for line in open(sys.argv[2]):
    offset, size = map(int, line.split())
    total += len(os.pread(fd, size, offset))
print(total)' "$video" "$work/keys.txt")
  key_bytes=$(cat "$work/out.txt")

  cold
  own_s=$(wall env TMPDIR="$mnt/tmp" "$merge" "$mnt/tree" "$mnt/out" --gmt 0 --timelapse 60x)
  own_line=$(grep "time-lapse made in" "$work/out.txt") || { cat "$work/out.txt"; exit 1; }
  own_lapse_s=$(sed -E 's/.*time-lapse made in ([0-9.]+) s.*/\1/' <<<"$own_line")

  cold
  ffmpeg_s=$(wall ffmpeg -v error -y -skip_frame nokey -i "$video" -map 0:v:0 -vf setpts=PTS/60 -fps_mode passthrough \
    -c:v libx264 -preset ultrafast -an "$mnt/tmp/ffmpeg-timelapse.mp4")

  printf '%-5s %-40s %9.2f %9s\n' "$codec" "read the key frames' bytes once" "$read_s" "1.00"
  printf '%-5s %-40s %9.2f %9.2f\n' "$codec" "orvalen-merge: its time-lapse line" "$own_lapse_s" "$(bc -l <<<"$own_lapse_s / $read_s")"
  printf '%-5s %-40s %9.2f %9.2f\n' "$codec" "orvalen-merge: the whole run" "$own_s" "$(bc -l <<<"$own_s / $read_s")"
  printf '%-5s %-40s %9.2f %9.2f\n' "$codec" "ffmpeg -skip_frame nokey, x264 ultrafast" "$ffmpeg_s" "$(bc -l <<<"$ffmpeg_s / $read_s")"
  printf '%-5s time-lapse / ffmpeg: %.3f (its line), %.3f (the whole run)\n' "$codec" \
    "$(bc -l <<<"$own_lapse_s / $ffmpeg_s")" "$(bc -l <<<"$own_s / $ffmpeg_s")"
  length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$timelapse")
  printf '%-5s key frames %s (%s MB), time-lapse %s MB, %.3f s long (24 min is 1440 s for a whole day)\n' "$codec" \
    "$(wc -l <"$work/keys.txt")" "$((key_bytes / 1000000))" "$(($(stat -c %s "$timelapse") / 1000000))" "$length"
  if [[ ${VERIFY:-1} != 0 ]]; then
    printf '%-5s check: %s\n' "$codec" "$("$root/tests/timelapse/check_timelapse.py" "$video" "$timelapse" 60 || true)"
  fi
  umount "$mnt"
done
echo "goals: the time-lapse's time at most 0.1x ffmpeg's and at most 1.5x reading the key frames' bytes once;"
echo "       24 min ± one key frame interval; its pictures the video's key frames"

#!/usr/bin/env bash
# A day of one camera joined by orvalen-merge itself and by ffmpeg
# (--join ffmpeg): 1,440 clips (CLIPS) of a few seconds each, 25 frames a
# second with B-frames and AAC at 48 kHz, three different clips taken in
# turn, so that whatever a clip boundary does to the sound is done 1,439
# times. tests/join/compare_joins.py then compares the two videos: decoded
# pictures, sound packets byte for byte, every sound packet's time within
# one frame of ffmpeg's, and the end of the sound against the end of the
# pictures. Also the peak memory of each join (GNU time).
#   bench/own-join-long.sh [orvalen-merge (build/linux-x86_64's)]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
merge=${1:-$root/build/linux-x86_64/src/console/orvalen-merge}
count=${CLIPS:-1440}
work=${WORK:-$root/build/own-join-long}
rm -rf "$work"
mkdir -p "$work/clips" "$work/own" "$work/ffmpeg" "$work/tmp"
for ((k = 0; k < 3; k++)); do
  ffmpeg -v error -f lavfi -i "testsrc2=duration=$((2 + k)):size=160x120:rate=25" \
    -f lavfi -i "sine=duration=$((2 + k)):frequency=$((400 + 100 * k)):sample_rate=48000" -c:v libx264 \
    -pix_fmt yuv420p -c:a aac -shortest "$work/clips/$k.mp4"
done
# One clip a minute from 00:00 (GMT+0), hour folders as the camera makes them.
for ((i = 0; i < count; i++)); do
  hour=$(printf '2019Y07M18D%02dH' $((i / 60)))
  mkdir -p "$work/tree/Cam/$hour"
  cp "$work/clips/$((i % 3)).mp4" "$work/tree/Cam/$hour/$(printf '%02dM00S.mp4' $((i % 60)))"
done
find "$work/tree" -name '*.mp4' -exec touch -d '2 hours ago' {} +
export TMPDIR=$work/tmp
/usr/bin/time -f 'own join: %e s wall, %M kB peak' "$merge" "$work/tree" "$work/own" --gmt 0 | tail -1
/usr/bin/time -f 'ffmpeg join: %e s wall, %M kB peak' "$merge" "$work/tree" "$work/ffmpeg" --gmt 0 --join ffmpeg | tail -1
video=$(ls "$work/own")
"$root/tests/join/compare_joins.py" "$work/own/$video" "$work/ffmpeg/$video"

#!/usr/bin/env bash
# A camera with G.711 sound, as the merge script joins it: 60 one-minute
# clips whose A-law sound the MP4 writer refuses to copy, joined by the
# release's ffmpeg.exe under Wine with the pictures copied and the sound
# converted to AAC (the command GroupCommand writes for 8 kHz mono: the
# fast coder at 32 kbit/s), against the stream copy of the same clips into
# a .mov video, which takes the A-law sound as it is, and against the same
# conversion with the encoder's default coder (twoloop), side by side in
# one run of hyperfine: wall time and CPU time (user and system, of the
# process and its children), and the ratios to the copy, with the
# machine's load before and after. Then where the converted video's last
# picture and last sound end, against the clips' summed duration, and the
# same join without the resampler, which lets the sound slip.
#   bench/sound-conversion-bench.sh [build folder (build/win64)]
# Needs a win64 build with its ffmpeg.exe (cmake --build --preset win64
# --target ffmpeg) and Debian's ffmpeg, which makes the clips.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/win64}" && pwd)
built=$build/ffmpeg/ffmpeg.exe
work=$build/bench/sound-conversion
[[ -f $built ]] || { echo "missing $built" >&2; exit 1; }

# A camera's clip: 1280x720 H.264 at 15 frames a second, 60 s, with 8 kHz
# A-law sound that, as a camera writes it, is not exactly as long as the
# pictures: a few tens of milliseconds shorter or longer, which leaves gaps
# and overlaps between the clips. The pictures are encoded once; each sound
# length is muxed with them once; the 60 clips are copies of those.
mkdir -p "$work/clips"
offsets_ms=(-30 0 -10 20 -20 10)
if [[ ! -f $work/pictures.mp4 ]]; then
  ffmpeg -v error -f lavfi -i testsrc2=duration=60:size=1280x720:rate=15 \
    -c:v libx264 -preset veryfast -b:v 1M -pix_fmt yuv420p "$work/pictures.part.mp4"
  mv "$work/pictures.part.mp4" "$work/pictures.mp4"
fi
for offset in "${offsets_ms[@]}"; do
  [[ -f $work/sound$offset.mp4 ]] && continue
  seconds=$(awk -v o="$offset" 'BEGIN { printf "%.3f", 60 + o / 1000 }')
  ffmpeg -v error -i "$work/pictures.mp4" -f lavfi -i "sine=duration=$seconds:sample_rate=8000" \
    -map 0:v -map 1:a -c:v copy -c:a pcm_alaw -f mov -brand mp42 "$work/sound$offset.part.mp4"
  mv "$work/sound$offset.part.mp4" "$work/sound$offset.mp4"
done
: >"$work/list.txt"
summed=0
for ((i = 0; i < 60; ++i)); do
  offset=${offsets_ms[i % ${#offsets_ms[@]}]}
  # The last clip's sound is as long as its pictures, so both can end together.
  ((i == 59)) && offset=0
  name=$(printf '%02dM00S.mp4' "$i")
  cp "$work/sound$offset.mp4" "$work/clips/$name"
  printf "file 'clips/%s'\n" "$name" >>"$work/list.txt"
  summed=$(awk -v s="$summed" -v d="$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/clips/$name")" \
    'BEGIN { printf "%.6f", s + d }')
done

source "$root/scripts/wine-env.sh" "$build"
cd "$work"
codecs="-c:v copy -c:a aac -aac_coder fast -b:a 32k -af aresample=async=1:min_hard_comp=0.01"
converted="wine '$built' -nostdin -y -v error -f concat -safe 0 -i list.txt $codecs converted.mp4"
twoloop="wine '$built' -nostdin -y -v error -f concat -safe 0 -i list.txt ${codecs/-aac_coder fast/} twoloop.mp4"
copied="wine '$built' -nostdin -y -v error -f concat -safe 0 -i list.txt -c copy copied.mov"
sync
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
hyperfine -N --runs 1 --prepare sync --export-json "$work/hyperfine.json" \
  -n "converted into .mp4" "$converted" -n "copied into .mov" "$copied" -n "twoloop coder" "$twoloop"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
python3 - "$work/hyperfine.json" <<'EOF'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
copy = r["copied into .mov"]
for name in ("converted into .mp4", "twoloop coder"):
    x = r[name]
    wall, cpu = x["mean"], x["user"] + x["system"]
    copy_cpu = copy["user"] + copy["system"]
    print(f"{name}: {wall:.1f} s wall, {cpu:.1f} s CPU; copied into .mov: {copy['mean']:.1f} s wall, "
          f"{copy_cpu:.1f} s CPU; ratio wall {wall / copy['mean']:.2f}, CPU {cpu / copy_cpu:.2f}")
EOF
# The same conversion without the resampler, for the slip it prevents.
wine "$built" -nostdin -y -v error -f concat -safe 0 -i list.txt ${codecs%% -af *} plain.mp4

# Where a video's last picture and last sound end. A player plays the AAC
# frames one after the other, 1024 samples each but the last, so the sound
# ends where they add up to from the first; its timestamps can say otherwise
# when the muxer hid a gap or an overlap in a frame's duration.
ends() {
  local video=$1 picture sound
  picture=$(ffprobe -v error -select_streams v -show_entries packet=pts_time,duration_time -of csv=p=0 "$video" |
    awk -F, 'NF == 2 { e = $1 + $2; if (e > m) m = e } END { printf "%.3f", m }')
  sound=$(ffprobe -v error -select_streams a -show_entries packet=pts,pts_time,duration,duration_time -of csv=p=0 "$video" |
    awk -F, 'NF == 4 { if (n == 0) first = $2; if (!tb && $1 != 0) tb = $2 / $1; n++; last = $4; e = $2 + $4; if (e > m) m = e }
             END { printf "%.3f %.3f", first + (n - 1) * 1024 * tb + last, m }')
  read -r played stamped <<<"$sound"
  awk -v v="$video" -v p="$picture" -v s="$played" -v t="$stamped" -v sum="$summed" 'BEGIN {
    printf "%s: picture ends at %.3f s, sound as played at %.3f s (by its timestamps %.3f s); " \
           "sound - picture %+.0f ms, picture - clips %+.0f ms, sound - clips %+.0f ms (%s)\n",
      v, p, s, t, (s - p) * 1000, (p - sum) * 1000, (s - sum) * 1000,
      (s - p) * 1000 <= 40 && (p - s) * 1000 <= 40 ? "in step: at most 40 ms apart" : "more than 40 ms apart" }'
}
echo "the clips last $summed s together"
ends converted.mp4
ends twoloop.mp4
ends plain.mp4
echo "converted.mp4: $(stat -c %s converted.mp4) bytes, copied.mov: $(stat -c %s copied.mov) bytes"

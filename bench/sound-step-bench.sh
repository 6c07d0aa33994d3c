#!/usr/bin/env bash
# The sound of joined videos against their pictures, on every camera form
# and over a day of clips at each cameras' rate, for the program's own join
# and, beside it, for --join ffmpeg. One row per video:
#   frames     the sound's frames
#   other      frames lasting another time than the 1024 samples they
#              decode to (the program's readers)
#   own-diff   samples the frames decode to less the track's duration,
#              each after the first edit (the program's readers)
#   gst-other  packets of another length (GStreamer's qtdemux)
#   gst-diff   samples faad decodes from qtdemux's packets less the edit's
#              duration, beside the same for a single clip (what the two
#              leave out of any video)
#   worst-ms   the largest distance of a clip's first shown sound from its
#              first picture, against half a frame (half-ms)
#   pictures   "same" when the video's pictures decode (framemd5) as the
#              clips' do one after the other
# The day: 1,440 clips, three of a few seconds each (2, 3 and 4 s, made by
# Debian's ffmpeg) taken in turn under the names of a day's minutes, so that
# a boundary comes 1,439 times without 24 hours of pictures to decode.
#   bench/sound-step-bench.sh [orvalen-merge] [orvalen-sound-probe]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
merge=${1:-$root/build/native/src/console/orvalen-merge}
probe=${2:-$root/build/native/tests/join/orvalen-sound-probe}
work=${WORK:-$root/build/sound-step-bench}
day=${CLIPS:-1440}
rm -rf "$work"
mkdir -p "$work/tmp"
export TMPDIR=$work/tmp
value() { awk -v k="$1" '$1 == k { print $2 }' <<<"$2"; }
hashes() { ffmpeg -v error -i "$1" -map 0:v:0 -f framemd5 - | grep -v '^#' | cut -d, -f6; }

printf '%-34s %-6s %7s %5s %8s %9s %8s %8s %7s %s\n' form join frames other own-diff gst-other gst-diff \
  worst-ms half-ms pictures
# Prints the row of one join of a tree; $3 the clips in join order (those
# the probe places), $4 the file of the pictures' hashes the video must give.
row() {
  local form=$1 join=$2 video=$3 clips_file=$4 hashes_file=$5
  local -a clips
  mapfile -t clips <"$clips_file"
  local own gst alone pictures
  pictures=$([[ $(hashes "$video") == "$(cat "$hashes_file")" ]] && echo same || echo DIFFER)
  own=$("$probe" "$video" "${clips[@]}")
  if [[ $(value sound "$own") == none ]]; then
    printf '%-34s %-6s %7s %5s %8s %9s %8s %8s %7s %s\n' "$form" "$join" - - - - - - - "$pictures"
    return
  fi
  gst=$("$root/tests/join/qtdemux_sound.py" "$video")
  alone=$("$root/tests/join/qtdemux_sound.py" "${clips[0]}")
  local rate worst
  rate=$(value scale "$own")
  worst=$(awk '$1 == "clip" && $3 == "offset-ms" { v = $4 < 0 ? -$4 : $4; if (v > w) w = v }
               $1 == "clip" && $3 != "offset-ms" { lost++ }
               END { printf "%.1f%s", w, lost ? "(" lost " lost)" : "" }' <<<"$own")
  printf '%-34s %-6s %7s %5s %8s %9s %8s %8s %7.1f %s\n' "$form" "$join" "$(value frames "$own")" \
    "$(value other-durations "$own")" \
    $(($(value decoded-after-edit "$own") - $(value track-after-edit "$own"))) \
    "$(value other-durations "$gst")" \
    $(($(value decoded "$gst") - $(value track "$gst") - ($(value decoded "$alone") - $(value track "$alone")))) \
    "$worst" "$(awk -v r="$rate" 'BEGIN { print 512 / r * 1000 }')" "$pictures"
}

# Joins a tree both ways and prints both rows; the clips in join order in
# $dir/clips, the hashes of their pictures in $dir/hashes.
both() {
  local form=$1 dir=$2
  find "$dir/tree" -name '*.mp4' -exec touch -d '2 hours ago' {} +
  for join in own ffmpeg; do
    mkdir -p "$dir/$join"
    "$merge" "$dir/tree" "$dir/$join" --gmt 0 $([[ $join == ffmpeg ]] && echo --join ffmpeg) >"$dir/$join.log" 2>&1 ||
      { echo "$form: the $join join failed: $(tail -2 "$dir/$join.log")"; continue; }
    row "$form" "$join" "$(find "$dir/$join" -name '*.mp4' | head -1)" "$dir/clips" "$dir/hashes"
  done
}

# Five clips of 3 s of a camera made by `make_clip <file> <tone> <pictures>`.
form_tree() {
  local form=$1 dir=$work/$2 i
  mkdir -p "$dir/tree/Cam/2019Y07M18D08H"
  : >"$dir/clips"
  : >"$dir/hashes"
  for ((i = 0; i < 5; i++)); do
    local clip=$dir/tree/Cam/2019Y07M18D08H/0${i}M00S.mp4
    make_clip "$clip" $((300 + 110 * i)) "$([[ $((i % 2)) == 0 ]] && echo testsrc || echo testsrc2)"
    echo "$clip" >>"$dir/clips"
    hashes "$clip" >>"$dir/hashes"
  done
  both "$form" "$dir"
}
pictures() { echo "-f lavfi -i $1=duration=3:size=160x120:rate=25"; }
sine() { echo "-f lavfi -i sine=duration=3:frequency=$1:sample_rate=$2"; }

make_clip() { ffmpeg -v error $(pictures "$3") $(sine "$2" 44100) -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$1"; }
form_tree "H.264 B-frames, AAC 44.1 kHz" bframes
make_clip() { ffmpeg -v error $(pictures "$3") $(sine "$2" 16000) -c:v libx264 -bf 0 -pix_fmt yuv420p -c:a aac -shortest "$1"; }
form_tree "H.264 no B-frames, AAC 16 kHz" nobframes
make_clip() {
  ffmpeg -v error $(pictures "$3") $(sine "$2" 48000) -c:v libx265 -x265-params log-level=none -tag:v hvc1 \
    -pix_fmt yuv420p -c:a aac -shortest "$1"
}
form_tree "H.265, AAC 48 kHz" h265
make_clip() { ffmpeg -v error $(pictures "$3") -c:v libx264 -pix_fmt yuv420p "$1"; }
form_tree "H.264, no sound" nosound
make_clip() {
  ffmpeg -v error $(pictures "$3") $(sine "$2" 8000) -c:v libx264 -bf 0 -pix_fmt yuv420p -c:a aac -ac 1 -b:a 16k \
    -shortest "$1"
}
form_tree "H.264, AAC 8 kHz mono" aac8k

# A tree whose last clip a power cut left without its index: the program
# rebuilds it; its sound and pictures are those of the first half of the
# clip, so the probe places the two whole clips, and the pictures are
# compared with those of ffmpeg's join of the same tree.
dir=$work/rebuilt
mkdir -p "$dir/tree/Cam/2019Y07M18D08H"
ffmpeg -v error $(pictures testsrc) $(sine 500 44100) -c:v libx264 -bf 0 -pix_fmt yuv420p -c:a aac -shortest \
  "$dir/whole.mp4"
for i in 0 1; do
  cp "$dir/whole.mp4" "$dir/tree/Cam/2019Y07M18D08H/0${i}M00S.mp4"
  echo "$dir/tree/Cam/2019Y07M18D08H/0${i}M00S.mp4" >>"$dir/clips"
done
python3 - "$dir/whole.mp4" "$dir/tree/Cam/2019Y07M18D08H/02M00S.mp4" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
offset = 0
while data[offset + 4:offset + 8] != b"mdat":
    offset += struct.unpack(">I", data[offset:offset + 4])[0]
size = struct.unpack(">I", data[offset:offset + 4])[0]
cut = bytearray(data[:offset + size // 2])
cut[offset:offset + 4] = b"\0\0\0\0"
open(sys.argv[2], "wb").write(cut)
PY
find "$dir/tree" -name '*.mp4' -exec touch -d '2 hours ago' {} +
mkdir -p "$dir/ffmpeg"
"$merge" "$dir/tree" "$dir/ffmpeg" --gmt 0 --join ffmpeg >/dev/null 2>&1
hashes "$(find "$dir/ffmpeg" -name '*.mp4' | head -1)" >"$dir/hashes"
rm -rf "$dir/ffmpeg"
both "H.264, AAC 44.1 kHz, a rebuilt clip" "$dir"

# A day at each rate.
for rate in 8000 16000 44100 48000; do
  dir=$work/day-$rate
  mkdir -p "$dir/made"
  for ((k = 0; k < 3; k++)); do
    ffmpeg -v error -f lavfi -i "testsrc2=duration=$((2 + k)):size=160x120:rate=25" \
      -f lavfi -i "sine=duration=$((2 + k)):frequency=$((400 + 100 * k)):sample_rate=$rate" -c:v libx264 \
      -pix_fmt yuv420p -c:a aac -ac 1 -shortest "$dir/made/$k.mp4"
    hashes "$dir/made/$k.mp4" >"$dir/made/$k.hashes"
  done
  : >"$dir/clips"
  : >"$dir/hashes"
  for ((i = 0; i < day; i++)); do
    hour=$(printf '2019Y07M18D%02dH' $((i / 60)))
    mkdir -p "$dir/tree/Cam/$hour"
    clip=$dir/tree/Cam/$hour/$(printf '%02dM00S.mp4' $((i % 60)))
    ln "$dir/made/$((i % 3)).mp4" "$clip"
    echo "$clip" >>"$dir/clips"
    cat "$dir/made/$((i % 3)).hashes" >>"$dir/hashes"
  done
  both "a day of $day clips, AAC $rate Hz" "$dir"
done

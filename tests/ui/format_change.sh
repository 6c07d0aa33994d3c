#!/usr/bin/env bash
# A run whose camera settings change, end to end: clips made with the
# system's ffmpeg, the real Orvalen.exe driven through its window, the real
# Windows ffmpeg.exe run by the merge script, and each video measured with
# ffprobe: its picture size in the header and in every frame, its sound,
# and its length.
#   format_change.sh <wine-run.sh> <driver.exe> <work dir> <ffmpeg.exe folder>
set -euo pipefail
wine_run=$1 driver=$2 work=$3 ffmpeg_dir=$4

if [[ ! -f $ffmpeg_dir/ffmpeg.exe ]]; then
  echo "no ffmpeg.exe in $ffmpeg_dir: run scripts/setup.sh" >&2
  exit 1
fi

dir=$work/format-change
rm -rf "$dir"
hour=$dir/Cam/2019Y07M18D12H
mkdir -p "$hour" "$dir/Out" "$dir/temp"
# One-second clips as the camera writes them: 640x360 without sound, then
# 1280x720 without sound, then 1280x720 with sound.
make_clip() {
  local out=$1 size=$2 sound=$3
  if [[ $sound == yes ]]; then
    ffmpeg -v error -f lavfi -i "testsrc=duration=1:size=$size:rate=25" -f lavfi -i sine=duration=1 \
      -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$out"
  else
    ffmpeg -v error -f lavfi -i "testsrc=duration=1:size=$size:rate=25" -c:v libx264 -pix_fmt yuv420p "$out"
  fi
}
make_clip "$dir/small.mp4" 640x360 no
make_clip "$dir/large.mp4" 1280x720 no
make_clip "$dir/large-sound.mp4" 1280x720 yes
cp "$dir/small.mp4" "$hour/00M00S.mp4"
cp "$dir/small.mp4" "$hour/01M00S.mp4"
cp "$dir/large.mp4" "$hour/02M00S.mp4"
cp "$dir/large.mp4" "$hour/03M00S.mp4"
cp "$dir/large-sound.mp4" "$hour/04M00S.mp4"
cp "$dir/large-sound.mp4" "$hour/05M00S.mp4"

build=$(dirname "$(readlink -f "$driver")")
while [[ $build != / && ! -f $build/CMakeCache.txt ]]; do build=$(dirname "$build"); done
prefix=${WINEPREFIX:-$build/wineprefix}
ln -sfn "$dir" "$prefix/dosdevices/w:"

status=0
# The videos are measured even when the driver failed: they show what went wrong.
ORVALEN_FORMAT_DIR=$dir ORVALEN_FFMPEG_DIR=$ffmpeg_dir "$wine_run" "$driver" --gtest_filter='FormatChange.*' ||
  status=1

duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
fail() {
  echo "$*" >&2
  status=1
}
# check_video <video> <width>x<height> <sound: yes|no> <clip> <clip count>
check_video() {
  local video=$1 size=$2 sound=$3 clip=$4 clips=$5
  if [[ ! -f $video ]]; then
    fail "missing: $video"
    return
  fi
  local header frames streams seconds
  header=$(ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0:s=x "$video")
  [[ $header == "$size" ]] || fail "$video: its header says $header, expected $size"
  # Every frame, decoded: a joined video of two sizes shows the second one here.
  # (Key-value lines: a frame's side data adds sections of its own.)
  frames=$(ffprobe -v error -select_streams v -show_entries frame=width,height -of default=nw=1 "$video" |
    grep -E '^(width|height)=' | paste -d x - - | sed 's/width=//; s/height=//' | sort -u | tr '\n' ' ')
  [[ $frames == "$size " ]] || fail "$video: frames of $frames, expected only $size"
  streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$video" | tr '\n' ' ')
  if [[ $sound == yes ]]; then
    [[ $streams == "video audio " ]] || fail "$video: streams $streams, expected video and audio"
  else
    [[ $streams == "video " ]] || fail "$video: streams $streams, expected video only"
  fi
  seconds=$(duration "$video")
  if ! awk -v got="$seconds" -v want="$(awk -v c="$(duration "$clip")" -v n="$clips" 'BEGIN { print c * n }')" \
       'BEGIN { d = got - want; exit !(d < 0.1 && d > -0.1) }'; then
    fail "$video lasts $seconds s, expected $clips x $(duration "$clip") s"
  fi
}
check_video "$dir/Out/Cam_2019_07_18_210000.mp4" 640x360 no "$dir/small.mp4" 2
check_video "$dir/Out/Cam_2019_07_18_210200.mp4" 1280x720 no "$dir/large.mp4" 2
check_video "$dir/Out/Cam_2019_07_18_210400.mp4" 1280x720 yes "$dir/large-sound.mp4" 2
videos=$(find "$dir/Out" -name '*.mp4' | wc -l)
((videos == 3)) || fail "$videos videos, expected 3"
ls -l "$dir/Out"
exit $status

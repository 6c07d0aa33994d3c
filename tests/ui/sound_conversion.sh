#!/usr/bin/env bash
# Cameras whose sound the MP4 writer cannot copy, end to end: clips made with
# the system's ffmpeg, the real Orvalen.exe driven through its window, the
# real Windows ffmpeg.exe run by the merge script, and each video measured
# with ffprobe: its pictures decoded frame by frame against the clips', its
# sound, and its length.
#   sound_conversion.sh <wine-run.sh> <driver.exe> <work dir> <ffmpeg.exe folder>
set -euo pipefail
wine_run=$1 driver=$2 work=$3 ffmpeg_dir=$4

if [[ ! -f $ffmpeg_dir/ffmpeg.exe ]]; then
  echo "no ffmpeg.exe in $ffmpeg_dir: build the win64 preset's ffmpeg target" >&2
  exit 1
fi

dir=$work/sound-conversion
rm -rf "$dir"
mkdir -p "$dir/Out" "$dir/clips"
# Three two-second clips per camera, each with pictures of its own (the
# seconds 0-2, 2-4 and 4-6 of one test pattern), named .mp4 as the camera
# names them. G.711 sound is written the way such cameras write it, into a
# MOV-style sample entry ("alaw", "ulaw") in a file branded mp42.
cameras=(Alaw Mulaw Aac)
declare -A sound_codec=([Alaw]=pcm_alaw [Mulaw]=pcm_mulaw [Aac]=aac)
declare -A sound_format=([Alaw]="-f mov -brand mp42" [Mulaw]="-f mov -brand mp42" [Aac]="")
# G.711 is sampled at 8 kHz. AAC sound at 16 kHz: a copied AAC track keeps
# each clip's encoder delay of 1024 samples, which at 8 kHz would be
# 128 ms of the video's length.
declare -A sound_rate=([Alaw]=8000 [Mulaw]=8000 [Aac]=16000)
for camera in "${cameras[@]}"; do
  mkdir -p "$dir/$camera/2019Y07M18D12H" "$dir/temp/$camera"
  for i in 0 1 2; do
    clip=$dir/$camera/2019Y07M18D12H/0${i}M00S.mp4
    # shellcheck disable=SC2086 # the format options are words
    ffmpeg -v error -f lavfi -i "testsrc2=size=320x240:rate=25" -f lavfi -i "sine=frequency=$((300 + 200 * i)):sample_rate=${sound_rate[$camera]}" \
      -ss $((2 * i)) -t 2 -c:v libx264 -pix_fmt yuv420p -c:a "${sound_codec[$camera]}" ${sound_format[$camera]} "$clip"
  done
done

build=$(dirname "$(readlink -f "$driver")")
while [[ $build != / && ! -f $build/CMakeCache.txt ]]; do build=$(dirname "$build"); done
prefix=${WINEPREFIX:-$build/wineprefix}
ln -sfn "$dir" "$prefix/dosdevices/s:"

status=0
# The videos are measured even when the driver failed: they show what went wrong.
ORVALEN_SOUND_DIR=$dir ORVALEN_FFMPEG_DIR=$ffmpeg_dir "$wine_run" "$driver" --gtest_filter='SoundConversion.*' ||
  status=1

fail() {
  echo "$*" >&2
  status=1
}
duration() { ffprobe -v error -show_entries "$1" -of csv=p=0 "$2"; }
# The MD5 of every decoded picture (or, with "copy", of every sound packet
# as it is stored), in order, without the timestamps, which the join moves,
# and without the side data that a packet may carry after its own MD5.
frame_hashes() {
  local stream=$1 how=$2 file=$3
  if [[ $how == copy ]]; then
    ffmpeg -nostdin -v error -i "$file" -map "0:$stream" -c copy -f framemd5 - | grep -v '^#' | awk -F', *' '{ print $6 }'
  else
    ffmpeg -nostdin -v error -i "$file" -map "0:$stream" -f framemd5 - | grep -v '^#' | awk -F', *' '{ print $6 }'
  fi
}
# check_video <camera> <sound codec in the video> <copied|converted>
check_video() {
  local camera=$1 codec=$2 sound=$3
  local video=$dir/Out/${camera}_2019_07_18_210000.mp4
  local clips=("$dir/$camera"/2019Y07M18D12H/*.mp4)
  if [[ ! -f $video ]]; then
    fail "missing: $video"
    return
  fi
  # The pictures are copied: they decode to the clips' pictures, frame by frame.
  local want got
  want=$(for clip in "${clips[@]}"; do frame_hashes v decode "$clip"; done | sha256sum)
  got=$(frame_hashes v decode "$video" | sha256sum)
  [[ $got == "$want" ]] || fail "$video: its pictures are not the clips' pictures"
  local streams
  streams=$(ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 "$video" | tr '\n' ' ')
  [[ $streams == "h264,video $codec,audio " ]] || fail "$video: streams $streams, expected h264 pictures and $codec sound"
  if [[ $sound == copied ]]; then
    want=$(for clip in "${clips[@]}"; do frame_hashes a copy "$clip"; done | sha256sum)
    got=$(frame_hashes a copy "$video" | sha256sum)
    [[ $got == "$want" ]] || fail "$video: its sound is not the clips' sound, copied"
  fi
  # It lasts as long as its clips together, and so do its pictures and its
  # sound, to a frame or two.
  local summed
  summed=$(for clip in "${clips[@]}"; do duration format=duration "$clip"; done | awk '{ s += $1 } END { print s }')
  local what seconds
  for what in format=duration "stream=duration -select_streams v" "stream=duration -select_streams a"; do
    # shellcheck disable=SC2086 # the stream selection is words
    seconds=$(ffprobe -v error -show_entries $what -of csv=p=0 "$video")
    awk -v got="$seconds" -v want="$summed" 'BEGIN { d = got - want; exit !(d < 0.1 && d > -0.1) }' ||
      fail "$video: $what is $seconds s, its clips last $summed s"
  done
  # It plays: every frame of every stream decodes without a complaint.
  local errors
  errors=$(ffmpeg -nostdin -v error -i "$video" -f null - 2>&1)
  [[ -z $errors ]] || fail "$video does not decode cleanly: $errors"
}
check_video Alaw aac converted
check_video Mulaw aac converted
check_video Aac aac copied
videos=$(find "$dir/Out" -name '*.mp4' | wc -l)
((videos == 3)) || fail "$videos videos, expected 3"
ls -l "$dir/Out"
exit $status

#!/usr/bin/env bash
# Makes the clips the rebuild's tests start from, with Debian's ffmpeg: for
# H.264 and H.265, each with AAC sound, with G.711 A-law sound and without
# sound, two seconds of 64x48 pictures at 10 frames a second (a key frame
# every second, no B-frames, as cameras write them), and with B-frames
# (h264-b3-aac and the others below):
#   <pair>.mp4      the finished clip that the tests cut at random offsets;
#   <pair>-ref.mp4  a clip of the same settings and other pictures and
#                   sound, the reference;
#   <pair>-killed.mp4  the finished clip's command writing in real time,
#                   each packet flushed as a camera writes, killed (SIGKILL)
#                   after about 1.6 s: the file as the kill left it, with no
#                   moov box and the mdat box's size at 0.
# A-law sound goes in a QuickTime file branded mp42, as ffmpeg's MP4 writer
# refuses it. The tests rely on these clips; run again only to renew them,
# or with pair names to make only those pairs (make-clips.sh h265-b4-aac).
set -euo pipefail
cd "$(dirname "$0")"
common=(-fflags +bitexact -flags +bitexact -map_metadata -1)
video() {
  case $1 in
  h264) echo "-c:v libx264 -threads 1 -g 10 -bf 0 -pix_fmt yuv420p" ;;
  h265) echo "-c:v libx265 -x265-params log-level=none:info=0:pools=1:frame-threads=1:bframes=0:keyint=10:rc-lookahead=5 -pix_fmt yuv420p" ;;
  # B-frames, shown in another order than decoded: x264 with 3 (pyramid),
  # 2 (no pyramid) and 1, x265 with 4 and its open GOP (a CRA picture
  # with leading pictures at the second key frame).
  h264-b3) echo "-c:v libx264 -threads 1 -g 10 -bf 3 -b-pyramid normal -pix_fmt yuv420p" ;;
  h264-b2) echo "-c:v libx264 -threads 1 -g 10 -bf 2 -b-pyramid none -pix_fmt yuv420p" ;;
  h264-b1) echo "-c:v libx264 -threads 1 -g 10 -bf 1 -pix_fmt yuv420p" ;;
  h265-b4) echo "-c:v libx265 -x265-params log-level=none:info=0:pools=1:frame-threads=1:bframes=4:b-adapt=0:keyint=10:rc-lookahead=5 -pix_fmt yuv420p" ;;
  esac
}
# The arguments of one clip: its pictures and sound, the coding, the file
# format.
clip_args() { # coding sound picture frequency
  local coding=$1 sound=$2 picture=$3 frequency=$4
  echo "-f lavfi -i $picture=size=64x48:rate=10"
  case $sound in
  none) ;;
  vo) echo "-i $work/tone-$frequency.aac" ;;
  *) echo "-f lavfi -i sine=frequency=$frequency:sample_rate=8000" ;;
  esac
  echo "$(video "$coding") -t 2"
  case $sound in
  aac) echo "-ac 1 -c:a aac -b:a 8k -f mp4" ;;
  alaw) echo "-ac 1 -c:a pcm_alaw -f mov -brand mp42" ;;
  vo) echo "-c:a copy -f mp4" ;;
  none) echo "-f mp4" ;;
  esac
}
pairs="h264-aac h264-alaw h264-none h265-aac h265-alaw h265-none"
pairs="$pairs h264-b3-aac h264-b2-alaw h264-b1-none h265-b4-aac h265-b4-none h264-vo"
[ $# -gt 0 ] && pairs="$*"
# VisualOn's AAC (GStreamer's voaacenc) at 16 kHz mono 32 kb/s of a tone:
# every frame 256 bytes, and the MP4 writer gives the sound's "stsz" one
# size and no table (h264-vo).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for frequency in 440 880; do
  gst-launch-1.0 -q audiotestsrc wave=sine freq=$frequency num-buffers=40 ! audio/x-raw,rate=16000,channels=1 ! \
    voaacenc bitrate=32000 ! aacparse ! audio/mpeg,stream-format=adts ! filesink location="$work/tone-$frequency.aac"
done
for pair in $pairs; do
  coding=${pair%-*} sound=${pair##*-}
  # shellcheck disable=SC2046
  ffmpeg -v error -y $(clip_args "$coding" "$sound" testsrc 440) "${common[@]}" "$pair.mp4"
  # shellcheck disable=SC2046
  ffmpeg -v error -y $(clip_args "$coding" "$sound" smptebars 880) "${common[@]}" "$pair-ref.mp4"
  rm -f "$pair-killed.mp4"
  # shellcheck disable=SC2046
  ffmpeg -v error -y -re $(clip_args "$coding" "$sound" testsrc 440) "${common[@]}" -flush_packets 1 "$pair-killed.mp4" &
  writer=$!
  sleep 1.6
  kill -KILL "$writer"
  wait "$writer" || true
done

[ $# -gt 0 ] && exit 0
# A clip with B-frames, whose pictures carry presentation times of their
# own ("ctts"), of other settings than the pairs' (no key frame each second).
ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -t 1 -c:v libx264 -threads 1 -bf 2 -pix_fmt yuv420p \
  "${common[@]}" h264-bframes.mp4

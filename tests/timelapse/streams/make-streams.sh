#!/usr/bin/env bash
# The small H.264 and H.265 streams (Annex B) of the time-lapse's unit
# tests, made by Debian's ffmpeg with libx264 and libx265: each of a few
# key frames, in the codings whose slice headers differ.
set -euo pipefail
cd "$(dirname "$0")"
src=(-f lavfi -i testsrc2=duration=0.4:size=64x48:rate=10)
x264() { ffmpeg -v error -y "${src[@]}" -c:v libx264 -g 1 -bsf:v h264_mp4toannexb "$@"; }
# CABAC (main), CAVLC (baseline), two slices a picture, and deblocking
# left to the slice header with its offsets.
x264 -profile:v main cabac.h264
x264 -profile:v baseline cavlc.h264
x264 -x264-params slices=2 slices.h264
x264 -x264-params deblock=-2,1 deblock.h264
# Open GOPs: key frames after the first are CRA pictures.
ffmpeg -v error -y -f lavfi -i testsrc2=duration=1.2:size=64x64:rate=10 -c:v libx265 \
  -x265-params log-level=error:keyint=4:min-keyint=4:scenecut=0:open-gop=1:bframes=2 cra.h265

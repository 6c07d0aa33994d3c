#!/usr/bin/env bash
# Makes the two clips the clip check's tests start from, with Debian's
# ffmpeg: two frames of a test picture, as ffmpeg lays out an MP4 file
# (ftyp, free, mdat, moov) and the same with the moov box moved to the
# front. The tests rely on these layouts; run again only to renew them.
set -euo pipefail
cd "$(dirname "$0")"
ffmpeg -v error -y -f lavfi -i testsrc=duration=0.2:size=64x48:rate=10 -c:v libx264 -pix_fmt yuv420p \
  -fflags +bitexact ffmpeg-clip.mp4
ffmpeg -v error -y -i ffmpeg-clip.mp4 -c copy -movflags +faststart -fflags +bitexact ffmpeg-faststart.mp4

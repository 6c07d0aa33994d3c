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

# Clips of other stream formats, for the reader of the format: H.264 with
# AAC sound (two channels at 16 kHz) at another picture size, H.265 without
# sound as ffmpeg tags it ("hev1"), and H.265 tagged "hvc1" with mono AAC
# sound at 8 kHz and its moov box at the front.
ffmpeg -v error -y -f lavfi -i testsrc=duration=0.2:size=96x64:rate=10 \
  -f lavfi -i sine=frequency=440:sample_rate=16000:duration=0.2 -ac 2 -c:v libx264 -pix_fmt yuv420p \
  -c:a aac -b:a 16k -shortest -map_metadata -1 -fflags +bitexact -flags +bitexact h264-aac.mp4
ffmpeg -v error -y -f lavfi -i testsrc=duration=0.2:size=64x48:rate=10 -c:v libx265 \
  -x265-params log-level=none:info=0 -pix_fmt yuv420p -fflags +bitexact -flags +bitexact h265.mp4
ffmpeg -v error -y -f lavfi -i testsrc=duration=0.2:size=96x64:rate=10 \
  -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.2 -ac 1 -c:v libx265 \
  -x265-params log-level=none:info=0 -tag:v hvc1 -pix_fmt yuv420p -c:a aac -b:a 8k -shortest -map_metadata -1 \
  -movflags +faststart -fflags +bitexact -flags +bitexact h265-aac-faststart.mp4

# A clip of ten frames with sound and its moov box at the front, as some
# cameras and phones write it, for the check of clips cut short inside
# their mdat box: video at a time scale of 10240, one frame every 1024
# ticks, its samples (in decoding order) ending at 2993, 3347, 3380, 3617,
# 3752, 4545, 4774, 4811, 4925 and 5035 of its 5379 bytes; the mdat box's
# contents start at 1682 (ffprobe -show_entries packet=pos,size).
ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=64x48:rate=10 \
  -f lavfi -i sine=frequency=440:sample_rate=8000:duration=1 -ac 1 -c:v libx264 -g 5 -pix_fmt yuv420p \
  -c:a aac -b:a 8k -shortest -map_metadata -1 -movflags +faststart -fflags +bitexact -flags +bitexact \
  h264-aac-faststart.mp4

# Five frames with G.711 A-law sound, whose samples all have one size, as
# ffmpeg lays out a QuickTime file branded mp42 (ftyp, wide, mdat, moov):
# a chunk of three frames, then sound and picture chunks in turn, for the
# rebuilding of a cut clip by the layout of an intact one.
ffmpeg -v error -y -f lavfi -i testsrc=duration=0.5:size=64x48:rate=10 \
  -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.5 -ac 1 -c:v libx264 -g 5 -pix_fmt yuv420p \
  -c:a pcm_alaw -shortest -map_metadata -1 -f mov -brand mp42 -fflags +bitexact -flags +bitexact h264-alaw.mp4

# H.265 clips tagged "hvc1" by x265 with two settings of its largest coding
# unit, which change the parameter sets (VPS, SPS, PPS) that such clips
# carry in their "hvcC" box alone: the test picture with ctu=64 and ctu=32,
# and another picture with ctu=64, whose parameter sets are those of the
# first.
for clip in testsrc:64:h265-ctu64 testsrc:32:h265-ctu32 testsrc2:64:h265-ctu64-other; do
  IFS=: read -r source ctu name <<<"$clip"
  ffmpeg -v error -y -f lavfi -i "$source=duration=0.2:size=128x96:rate=10" -c:v libx265 \
    -x265-params "log-level=none:info=0:ctu=$ctu" -tag:v hvc1 -pix_fmt yuv420p -fflags +bitexact -flags +bitexact \
    "$name.mp4"
done

# Fragmented clips, as cameras write them so that a power loss costs at
# most the last fragment: a "moov" box with "mvex" and no samples, then
# "moof" and "mdat" boxes. Each clip's video lasts 2 s (20 frames at a time
# scale of 10240), the H.265 clip without sound 3 s (30 frames), as ffprobe
# reads them; fragments of 0.5 s with default-base-is-moof, of 1 s with base
# data offsets, in CMAF form, with A-law sound (in QuickTime form, which
# takes it) and of 2 s.
video="-f lavfi -i testsrc=duration=2:size=64x48:rate=10"
sound="-f lavfi -i sine=frequency=440:sample_rate=8000:duration=2 -ac 1"
same="-shortest -map_metadata -1 -fflags +bitexact -flags +bitexact"
ffmpeg -v error -y $video $sound -c:v libx264 -g 5 -pix_fmt yuv420p -c:a aac -b:a 8k $same \
  -movflags +frag_keyframe+empty_moov+default_base_moof -frag_duration 500000 frag-h264-aac-moof.mp4
ffmpeg -v error -y $video $sound -c:v libx264 -g 10 -pix_fmt yuv420p -c:a pcm_alaw $same -f mov \
  -movflags +frag_keyframe+empty_moov -frag_duration 1000000 frag-h264-alaw.mp4
ffmpeg -v error -y -f lavfi -i testsrc=duration=3:size=64x48:rate=10 -c:v libx265 \
  -x265-params log-level=none:info=0:keyint=10 -pix_fmt yuv420p -map_metadata -1 -fflags +bitexact -flags +bitexact \
  -movflags +frag_keyframe+empty_moov -frag_duration 2000000 frag-h265.mp4
ffmpeg -v error -y $video $sound -c:v libx264 -g 10 -pix_fmt yuv420p -c:a aac -b:a 8k $same \
  -movflags +cmaf+frag_keyframe+empty_moov -frag_duration 1000000 frag-cmaf-h264-aac.mp4
ffmpeg -v error -y $video -f lavfi -i sine=frequency=440:sample_rate=16000:duration=2 -ac 1 -c:v libx265 \
  -x265-params log-level=none:info=0:keyint=5 -tag:v hvc1 -pix_fmt yuv420p -c:a aac -b:a 16k $same \
  -movflags +frag_keyframe+empty_moov+default_base_moof -frag_duration 500000 frag-h265-aac-moof.mp4

# ffmpeg's fragmented form without empty_moov: the first fragment's samples
# in the moov box's own sample tables, then moof boxes. Its 20 frames last
# 21791 ticks together, 2.128 s as ffprobe reads it: ffmpeg states the
# first frame 2335 ticks long.
ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=64x48:rate=10 $sound -c:v libx264 -g 5 -bf 0 -pix_fmt yuv420p \
  -c:a aac -b:a 8k $same -movflags +frag_keyframe -frag_duration 500000 frag-first-in-moov.mp4

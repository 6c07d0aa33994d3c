#!/usr/bin/env bash
# Fragmented clips end to end: a camera's clips made by the system's ffmpeg
# as fragmented MP4 (a moof and an mdat box every half second), the middle
# one cut inside a fragment as a power loss leaves it, the real Orvalen.exe
# driven through its window, the real Windows ffmpeg.exe run by the merge
# script; the video's pictures decoded against every whole picture of the
# clips and its AAC frames against theirs, and the camera's files checked
# unchanged.
#   fragments.sh <wine-run.sh> <driver.exe> <work dir> <ffmpeg.exe folder>
set -euo pipefail
wine_run=$1 driver=$2 work=$3 ffmpeg_dir=$4

if [[ ! -f $ffmpeg_dir/ffmpeg.exe ]]; then
  echo "no ffmpeg.exe in $ffmpeg_dir: build the win64 preset's ffmpeg target" >&2
  exit 1
fi

dir=$work/fragments
rm -rf "$dir"
hour=$dir/Porch/2019Y07M18D12H
mkdir -p "$dir/Out" "$dir/temp" "$hour"
clip=$dir/whole.mp4
ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=frequency=440:sample_rate=16000 \
  -t 6 -c:v libx264 -bf 0 -g 12 -pix_fmt yuv420p -c:a aac -fflags +bitexact -flags +bitexact \
  -movflags +frag_keyframe+empty_moov+default_base_moof -frag_duration 500000 "$clip"
# Cut in its fourth second, inside a fragment.
size=$(stat -c %s "$clip")
cut_length=$((size * 55 / 100))
cp "$clip" "$hour/00M00S.mp4"
head -c "$cut_length" "$clip" >"$hour/01M00S.mp4"
cp "$clip" "$hour/02M00S.mp4"

fail() {
  echo "$*" >&2
  status=1
}
status=0
before=$(cd "$dir/Porch" && find . -type f -exec sha256sum {} + | sort)

build=$(dirname "$(readlink -f "$driver")")
while [[ $build != / && ! -f $build/CMakeCache.txt ]]; do build=$(dirname "$build"); done
prefix=${WINEPREFIX:-$build/wineprefix}
ln -sfn "$dir" "$prefix/dosdevices/s:"

# The video is measured even when the driver failed: it shows what went wrong.
ORVALEN_FRAGMENTS_DIR=$dir ORVALEN_FFMPEG_DIR=$ffmpeg_dir "$wine_run" "$driver" --gtest_filter='Fragments.*' || status=1

after=$(cd "$dir/Porch" && find . -type f -exec sha256sum {} + | sort)
[[ $after == "$before" ]] || fail "the camera's files changed"
video=$dir/Out/Porch_2019_07_18_210000.mp4
if [[ ! -f $video ]]; then
  fail "missing: $video"
  exit $status
fi
"$(dirname "$0")/../console/fragment_join_check.py" --sound "$video" "$clip" "$clip:$cut_length" "$clip" ||
  fail "$video is not the clips' whole pictures and AAC frames"
ls -l "$dir/Out"
exit $status

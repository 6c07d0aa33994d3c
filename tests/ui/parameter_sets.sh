#!/usr/bin/env bash
# An H.265 camera whose encoder settings change inside a run, end to end:
# clips made with the system's ffmpeg (x265, whose clips carry their
# parameter sets only in their "hvcC" box), the real Orvalen.exe driven
# through its window, the ffmpeg.exe that the release carries run by the
# merge script, and every picture of each video decoded and compared with
# the clips' pictures.
#   parameter_sets.sh <wine-run.sh> <driver.exe> <work dir> <ffmpeg.exe folder>
set -euo pipefail
wine_run=$1 driver=$2 work=$3 ffmpeg_dir=$4

if [[ ! -f $ffmpeg_dir/ffmpeg.exe ]]; then
  echo "no ffmpeg.exe in $ffmpeg_dir: build the win64 preset's ffmpeg target" >&2
  exit 1
fi

dir=$work/parameter-sets
rm -rf "$dir"
hour=$dir/Cam/2019Y07M18D12H
mkdir -p "$hour" "$dir/Out" "$dir/temp"
# Four one-second clips of one size and profile, each with pictures of its
# own (the seconds 0-1, 1-2, ... of a test pattern), the first two with
# x265's largest coding unit of 64, the last two of 32: other parameter sets.
for i in 0 1 2 3; do
  ctu=$((i < 2 ? 64 : 32))
  ffmpeg -v error -f lavfi -i "testsrc2=size=320x240:rate=25" -ss "$i" -t 1 -c:v libx265 \
    -x265-params "log-level=none:info=0:ctu=$ctu" -tag:v hvc1 -pix_fmt yuv420p "$hour/0${i}M00S.mp4"
done

build=$(dirname "$(readlink -f "$driver")")
while [[ $build != / && ! -f $build/CMakeCache.txt ]]; do build=$(dirname "$build"); done
prefix=${WINEPREFIX:-$build/wineprefix}
ln -sfn "$dir" "$prefix/dosdevices/p:"

status=0
# The videos are measured even when the driver failed: they show what went wrong.
ORVALEN_PARAMETER_SETS_DIR=$dir ORVALEN_FFMPEG_DIR=$ffmpeg_dir "$wine_run" "$driver" \
  --gtest_filter='ParameterSetChange.*' || status=1

fail() {
  echo "$*" >&2
  status=1
}
# The MD5 of every decoded picture, in order, without the timestamps, which
# the join moves; the decoder's complaints go to the second file.
picture_hashes() {
  ffmpeg -nostdin -v error -i "$1" -map 0:v -f framemd5 - 2>>"$2" | grep -v '^#' | awk -F', *' '{ print $6 }'
}
# check_video <video> <clip>...
check_video() {
  local video=$1
  shift
  if [[ ! -f $video ]]; then
    fail "missing: $video"
    return
  fi
  local want got errors=$dir/decode-errors.txt
  : >"$errors"
  want=$(for clip in "$@"; do picture_hashes "$clip" "$errors"; done)
  got=$(picture_hashes "$video" "$errors")
  local wanted got_count differing
  wanted=$(wc -l <<<"$want")
  got_count=$(wc -l <<<"$got")
  # Picture by picture in order, and each one more or less as differing.
  differing=$(paste -d' ' <(echo "$want") <(echo "$got") | awk '$1 != $2' | wc -l)
  if [[ $got != "$want" ]]; then
    fail "$video: $differing of its $got_count pictures differ from its $wanted clips' pictures"
  elif [[ -s $errors ]]; then
    fail "$video: the decoder complained: $(head -c 300 "$errors")"
  else
    echo "$video: its $got_count pictures decode as the clips' $wanted"
  fi
}
check_video "$dir/Out/Cam_2019_07_18_210000.mp4" "$hour/00M00S.mp4" "$hour/01M00S.mp4"
check_video "$dir/Out/Cam_2019_07_18_210200.mp4" "$hour/02M00S.mp4" "$hour/03M00S.mp4"
videos=$(find "$dir/Out" -name '*.mp4' | wc -l)
((videos == 2)) || fail "$videos videos, expected 2"
ls -l "$dir/Out"
exit $status

#!/usr/bin/env bash
# The end-to-end run: real MP4 clips made with the system's ffmpeg, the real
# Orvalen.exe driven through its window, the real Windows ffmpeg.exe run by
# the merge script, and the merged videos measured with ffprobe and decoded.
#   end_to_end.sh <wine-run.sh> <driver.exe> <work dir> <ffmpeg.exe folder> <screenshot.png>
#                 [h264|hevc] [all|first]
# The clips are H.264 (the default) or H.265, with AAC sound. "first" runs
# only the first case, one camera folder merged; the Orvalen.exe run is the
# one ORVALEN_EXE names.
set -euo pipefail
wine_run=$1 driver=$2 work=$3 ffmpeg_dir=$4 shot=$5 codec=${6:-h264} cases=${7:-all}
case $codec in
  h264) video_codec=(-c:v libx264) ;;
  hevc) video_codec=(-c:v libx265 -x265-params log-level=error) ;;
  *) echo "unknown codec $codec" >&2; exit 2 ;;
esac
case $cases in
  all) filter='EndToEnd.*' ;;
  first) filter='EndToEnd.MergesACameraFolderWithTheRealFfmpeg' ;;
  *) echo "unknown cases $cases" >&2; exit 2 ;;
esac

if [[ ! -f $ffmpeg_dir/ffmpeg.exe ]]; then
  echo "no ffmpeg.exe in $ffmpeg_dir (scripts/setup.sh fetches the 4.1 one, the Windows build makes the other)" >&2
  exit 1
fi

e2e=$work/e2e
rm -rf "$e2e"
# Two runs of clips under a camera folder whose name has an apostrophe, a
# percent sign and letters outside ASCII; the target folder has a percent sign.
camera="$e2e/Cams/Kid's ü%é cam"
mkdir -p "$camera/2019Y07M18D08H" "$camera/2019Y07M18D09H" "$e2e/Out 100%" "$e2e/temp"
clip=$e2e/clip.mp4
ffmpeg -v error -f lavfi -i testsrc=duration=1:size=320x240:rate=25 -f lavfi -i sine=duration=1 \
  "${video_codec[@]}" -pix_fmt yuv420p -c:a aac -shortest "$clip"
for name in 2019Y07M18D08H/58M00S 2019Y07M18D08H/59M00S 2019Y07M18D09H/00M00S \
            2019Y07M18D09H/05M00S 2019Y07M18D09H/06M00S; do
  cp "$clip" "$camera/$name.mp4"
done
clip_seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$clip")

# Three more cameras for the overlapping runs: Front has many groups, so that
# its script is still joining when the Run for Back comes; Side's one clip
# is the Run after both that clears their folders.
front_groups=12
mkdir -p "$e2e/overlap/temp" "$e2e/overlap/Out" "$e2e/overlap/Front/2019Y07M18D10H" "$e2e/overlap/Back/2019Y07M18D10H" \
  "$e2e/overlap/Side/2019Y07M18D10H"
for ((i = 0; i < front_groups; ++i)); do
  cp "$clip" "$e2e/overlap/Front/2019Y07M18D10H/$(printf '%02d' $((2 * i)))M00S.mp4"
done
for name in 00M00S 01M00S 05M00S; do cp "$clip" "$e2e/overlap/Back/2019Y07M18D10H/$name.mp4"; done
cp "$clip" "$e2e/overlap/Side/2019Y07M18D10H/00M00S.mp4"

# Clips that cannot be merged inside runs: 01 empty, 02 cut 200 bytes in,
# inside its first picture (no moov box, as after a power cut, and no whole
# picture to rebuild it from), 03 deleted by the test after Browse, and a run
# of one empty clip at 20.
damaged=$e2e/damaged/Cam/2019Y07M18D11H
mkdir -p "$damaged" "$e2e/damaged/temp" "$e2e/damaged/Out"
for name in 00M00S 02M00S 03M00S 04M00S 10M00S 11M00S; do cp "$clip" "$damaged/$name.mp4"; done
: >"$damaged/01M00S.mp4"
: >"$damaged/20M00S.mp4"
truncate -s 200 "$damaged/02M00S.mp4"

# The test folder gets a drive letter of its own, as a camera card or a
# second disk would have; the paths in the window are then short.
build=$(dirname "$(readlink -f "$driver")")
while [[ $build != / && ! -f $build/CMakeCache.txt ]]; do build=$(dirname "$build"); done
prefix=${WINEPREFIX:-$build/wineprefix}
ln -sfn "$e2e" "$prefix/dosdevices/v:"

export ORVALEN_E2E_DIR=$e2e ORVALEN_FFMPEG_DIR=$ffmpeg_dir
"$wine_run" "$driver" --gtest_filter="$filter" &
driver_pid=$!

# The driver asks for the screenshot once the window shows the clips.
for _ in $(seq 600); do
  [[ -f $e2e/shot-wanted ]] && break
  kill -0 $driver_pid 2>/dev/null || break
  sleep 0.2
done
if [[ -f $e2e/shot-wanted ]]; then
  read -r left top width height <"$e2e/shot-wanted"
  import -window root -crop "${width}x${height}+${left}+${top}" +repage "$shot"
  touch "$e2e/shot-done"
fi
wait $driver_pid

status=0
check_video() {
  local video=$1 clips=$2
  if [[ ! -f $video ]]; then
    echo "missing: $video" >&2
    status=1
    return
  fi
  local seconds
  seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
  # The merged video lasts as long as its clips together, to a frame or two.
  if ! awk -v got="$seconds" -v want="$(awk -v c="$clip_seconds" -v n="$clips" 'BEGIN { print c * n }')" \
       'BEGIN { d = got - want; exit !(d < 0.1 && d > -0.1) }'; then
    echo "$video lasts $seconds s, expected $clips x $clip_seconds s" >&2
    status=1
  fi
  # It plays: every frame of every stream decodes without a complaint.
  local errors
  errors=$(ffmpeg -nostdin -v error -i "$video" -f null - 2>&1)
  if [[ -n $errors ]]; then
    echo "$video does not decode cleanly: $errors" >&2
    status=1
  fi
}
check_video "$e2e/Out 100%/Kid's ü%é cam_2019_07_18_175800.mp4" 3
check_video "$e2e/Out 100%/Kid's ü%é cam_2019_07_18_180500.mp4" 2
if compgen -G "$e2e/temp/*/qv_*.txt" >/dev/null; then
  echo "concat lists left in the run folder" >&2
  status=1
fi
if [[ $cases == all ]]; then
  for ((i = 0; i < front_groups; ++i)); do
    check_video "$e2e/overlap/Out/Front_2019_07_18_19$(printf '%02d' $((2 * i)))00.mp4" 1
  done
  check_video "$e2e/overlap/Out/Back_2019_07_18_190000.mp4" 2
  check_video "$e2e/overlap/Out/Back_2019_07_18_190500.mp4" 1
  check_video "$e2e/damaged/Out/Cam_2019_07_18_200000.mp4" 2
  check_video "$e2e/damaged/Out/Cam_2019_07_18_201000.mp4" 2
  if compgen -G "$e2e/damaged/Out/Cam_2019_07_18_2020*" >/dev/null; then
    echo "a video for the run of one empty clip" >&2
    status=1
  fi
  if compgen -G "$e2e/overlap/temp/Orvalen_2019*/qv_*.txt" >/dev/null ||
     compgen -G "$e2e/overlap/temp/Orvalen_202*/qv_*.txt" >/dev/null || compgen -G "$e2e/damaged/temp/*/qv_*.txt" >/dev/null; then
    echo "concat lists left in a run folder" >&2
    status=1
  fi
fi
ls -l "$e2e/Out 100%" "$e2e/overlap/Out" "$e2e/damaged/Out"
exit $status

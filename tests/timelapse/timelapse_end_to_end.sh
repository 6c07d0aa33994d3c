#!/usr/bin/env bash
# The console program's time-lapses on real clips of libx264 and libx265,
# natively or under Wine:
# - a table of forms (key frames every 0.5, 2 and 4 s; H.264 whose IDR ids
#   run on distinct and repeat where the clips join; CABAC and CAVLC; H.265
#   IDR and CRA key frames; avc3 and hev1 with their parameter sets in
#   band), each joined with --timelapse and its time-lapse checked against
#   the video by check_timelapse.py (pictures, durations, ffprobe and
#   qtdemux);
# - a night with --timelapse 60x makes each video and its time-lapse; a dry
#   run before it writes nothing and says what would be made; a second
#   night with one time-lapse removed makes only that time-lapse and
#   leaves every other file as it was; --join ffmpeg makes the same.
#   timelapse_end_to_end.sh native <orvalen-merge> <work dir>
#   timelapse_end_to_end.sh wine <wine-run.sh> <OrvalenMerge.exe> <ffmpeg.exe> <work dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$1
shift
if [[ $host == wine ]]; then
  wine_run=$1 merge_exe=$2 ffmpeg_exe=$3 work=$4
else
  merge_exe=$1 work=$2
fi
rm -rf "$work"
mkdir -p "$work/program" "$work/temp"
if [[ $host == wine ]]; then
  cp "$merge_exe" "$work/program/OrvalenMerge.exe"
  cp "$ffmpeg_exe" "$work/program/ffmpeg.exe"
  hostpath() { local path=$1; echo "Z:${path//\//\\}"; }
  if [[ -z ${ORVALEN_BUILD_DIR:-} ]]; then
    ORVALEN_BUILD_DIR=$(dirname "$(readlink -f "$merge_exe")")
    while [[ $ORVALEN_BUILD_DIR != / && ! -f $ORVALEN_BUILD_DIR/CMakeCache.txt ]]; do
      ORVALEN_BUILD_DIR=$(dirname "$ORVALEN_BUILD_DIR")
    done
  fi
  export ORVALEN_BUILD_DIR
  run_program() { "$wine_run" "$work/program/OrvalenMerge.exe" "$@"; }
else
  cp "$merge_exe" "$work/program/orvalen-merge"
  hostpath() { echo "$1"; }
  export TMPDIR=$work/temp
  run_program() { ${ORVALEN_EMULATOR:-} "$work/program/orvalen-merge" "$@"; }
fi

if ! /usr/bin/python3 -c 'import gi; gi.require_version("Gst", "1.0"); from gi.repository import Gst; Gst.init(None); assert Gst.ElementFactory.find("qtdemux")' 2>/dev/null; then
  echo "skipped: GStreamer's qtdemux with Python is not installed (scripts/setup.sh installs it)"
  [[ -n ${ORVALEN_SKIP_LOG:-} ]] && printf 'timelapse_end_to_end\t%s\t%s\n' "$host" "no qtdemux" >>"$ORVALEN_SKIP_LOG"
  exit 77
fi

status=0
form=setup
fail() {
  echo "FAIL ($form): $*" >&2
  status=1
}

# Runs the program; its output in $out, its status in $code.
merge() {
  local tree=$1 target=$2
  shift 2
  mkdir -p "$target"
  set +e
  out=$(run_program "$(hostpath "$tree")" "$(hostpath "$target")" "$@" 2>&1 | tr -d '\r')
  code=$?
  set -e
  printf '%s\n' "$out" | sed "s/^/  [$form] /"
}

# Three clips of a camera in one hour folder, each CLIP seconds of 24
# pictures a second with pictures of its own, made by ffmpeg with the
# encoder's arguments that follow; with sound when $sound says so.
sound=()
make_tree() {
  local tree=$1 seconds=$2 i
  shift 2
  mkdir -p "$tree/Cam/2019Y07M18D08H"
  for ((i = 0; i < 3; i++)); do
    ffmpeg -v error -f lavfi -i "testsrc2=duration=$seconds:size=320x240:rate=24" "${sound[@]}" \
      -vf "hue=h=$((i * 50))" "$@" "$tree/Cam/2019Y07M18D08H/0${i}M00S.mp4"
  done
  find "$tree" -name '*.mp4' -exec touch -d '2 hours ago' {} +
}

x265() { echo "-c:v libx265 -x265-params log-level=error:scenecut=0:$1"; }
# name | clip seconds | speed | H.264's ids of the key frames shown | encoder arguments
forms=(
  "h264-half-second|6|60|repeating|-c:v libx264 -g 12 -keyint_min 12 -sc_threshold 0"
  "h264-distinct-ids|8|60|distinct|-c:v libx264 -g 48 -keyint_min 48 -sc_threshold 0"
  "h264-repeating-ids|6|60|repeating|-c:v libx264 -g 48 -keyint_min 48 -sc_threshold 0"
  "h264-cavlc-four-seconds|4|60|repeating|-c:v libx264 -profile:v baseline -g 96 -keyint_min 96 -sc_threshold 0"
  "h264-four-seconds-at-600x|12|600|repeating|-c:v libx264 -g 96 -keyint_min 96 -sc_threshold 0"
  "h265-idr|6|60||$(x265 keyint=48:min-keyint=48:open-gop=0)"
  "h265-cra|8|10||$(x265 keyint=48:min-keyint=48:open-gop=1:bframes=3)"
  "avc3-in-band|6|60|repeating|-c:v libx264 -g 48 -keyint_min 48 -sc_threshold 0 -tag:v avc3 -bsf:v dump_extra"
  "hev1-in-band|6|60||$(x265 keyint=48:min-keyint=48:repeat-headers=1) -tag:v hev1"
)
for entry in "${forms[@]}"; do
  IFS='|' read -r form seconds speed ids arguments <<<"$entry"
  tree=$work/$form/clips target=$work/$form/videos
  # shellcheck disable=SC2086 # the encoder's arguments, split as listed
  make_tree "$tree" "$seconds" $arguments
  merge "$tree" "$target" --timelapse "${speed}x"
  [[ $code == 0 ]] || fail "exit status $code"
  video=$target/Cam_2019_07_18_170000.mp4
  timelapse=$target/Cam_2019_07_18_170000_timelapse.mp4
  if [[ ! -f $video || ! -f $timelapse ]]; then
    fail "no video and time-lapse: $(ls "$target")"
    continue
  fi
  grep -q "Cam_2019_07_18_170000_timelapse.mp4 ... time-lapse made in [0-9.]* s, [0-9]* s at ${speed}x" <<<"$out" ||
    fail "no time-lapse line"
  # shellcheck disable=SC2086 # no ids for H.265
  result=$("$here/check_timelapse.py" "$video" "$timelapse" "$speed" $ids) || fail "$result"
  echo "  [$form] $result"
done

# Two nights of two runs of clips an hour apart, the second with one
# time-lapse removed.
form=nights
tree=$work/nights/clips target=$work/nights/videos
sound=(-f lavfi -i sine=duration=6)
make_tree "$tree" 6 -c:v libx264 -g 48 -keyint_min 48 -sc_threshold 0 -c:a aac -shortest
sound=()
mkdir -p "$tree/Cam/2019Y07M18D09H"
cp "$tree/Cam/2019Y07M18D08H/"*.mp4 "$tree/Cam/2019Y07M18D09H/"
find "$tree" -name '*.mp4' -exec touch -d '2 hours ago' {} +
merge "$tree" "$target" --timelapse 60x --dry-run
[[ $code == 0 ]] || fail "dry run: exit status $code"
[[ $(grep -c "_timelapse.mp4 ... time-lapse to be made" <<<"$out") == 2 ]] || fail "dry run: not two time-lapses to be made"
[[ -z $(ls "$target") ]] || fail "dry run wrote $(ls "$target")"
merge "$tree" "$target" --timelapse 60x
[[ $code == 0 ]] || fail "first night: exit status $code"
videos=(Cam_2019_07_18_170000 Cam_2019_07_18_180000)
for name in "${videos[@]}"; do
  [[ -f $target/$name.mp4 && -f $target/${name}_timelapse.mp4 ]] || fail "first night: no $name and its time-lapse"
done
[[ $(grep -c "time-lapse made in" <<<"$out") == 2 ]] || fail "first night: not two time-lapses made"
grep -q "2 made, 0 skipped, .* 2 time-lapses made, 0 failed." <<<"$out" || fail "first night: summary"
[[ -z $(find "$target" -name '*.joining.mp4') ]] || fail "first night: a temporary file stayed"
result=$("$here/check_timelapse.py" "$target/${videos[1]}.mp4" "$target/${videos[1]}_timelapse.mp4" 60) || fail "$result"
echo "  [$form] $result"
before=$(cd "$target" && md5sum "${videos[0]}.mp4" "${videos[1]}.mp4" "${videos[1]}_timelapse.mp4")
kept=$(md5sum <"$target/${videos[0]}_timelapse.mp4")
rm "$target/${videos[0]}_timelapse.mp4"
merge "$tree" "$target" --timelapse 60x
[[ $code == 0 ]] || fail "second night: exit status $code"
[[ $(grep -c "skipped: exists" <<<"$out") == 3 ]] || fail "second night: not both videos and one time-lapse skipped"
[[ $(grep -c "time-lapse made in" <<<"$out") == 1 ]] || fail "second night: not one time-lapse made"
grep -q "0 made, 2 skipped, .* 1 time-lapses made, 0 failed." <<<"$out" || fail "second night: summary"
[[ $(cd "$target" && md5sum "${videos[0]}.mp4" "${videos[1]}.mp4" "${videos[1]}_timelapse.mp4") == "$before" ]] ||
  fail "second night: a file made the first night changed"
[[ $(md5sum <"$target/${videos[0]}_timelapse.mp4") == "$kept" ]] || fail "second night: another time-lapse than the first"
# A video whose clips are gone gets its time-lapse from its own index.
rm "$target/${videos[1]}_timelapse.mp4"
mv "$tree/Cam/2019Y07M18D09H" "$work/nights/moved-away"
merge "$tree" "$target" --timelapse 60x --dry-run
grep -q "${videos[1]}_timelapse.mp4 ... time-lapse to be made" <<<"$out" || fail "moved away: the dry run does not say it"
merge "$tree" "$target" --timelapse 60x
[[ $code == 0 ]] || fail "moved away: exit status $code"
grep -q "${videos[1]}_timelapse.mp4 ... time-lapse made in" <<<"$out" || fail "moved away: no time-lapse made"
[[ $(cd "$target" && md5sum "${videos[1]}_timelapse.mp4") == "$(grep "${videos[1]}_timelapse" <<<"$before")" ]] ||
  fail "moved away: another time-lapse than the first"
mv "$work/nights/moved-away" "$tree/Cam/2019Y07M18D09H"
# Without --timelapse nothing of it is made or said.
rm "$target/${videos[0]}_timelapse.mp4"
merge "$tree" "$target"
[[ ! -e $target/${videos[0]}_timelapse.mp4 ]] || fail "a time-lapse without --timelapse"
! grep -q "time-lapse" <<<"$out" || fail "a time-lapse line without --timelapse"

# --join ffmpeg joins the video with ffmpeg; the time-lapse is made as
# before, to the same bytes but for the video's own boxes it copies.
form=join-ffmpeg
target=$work/nights/ffmpeg-videos
if [[ $host == wine ]]; then ffmpeg_arg=(--ffmpeg "$(hostpath "$work/program/ffmpeg.exe")"); else ffmpeg_arg=(); fi
merge "$tree" "$target" --timelapse 60x --join ffmpeg "${ffmpeg_arg[@]}"
[[ $code == 0 ]] || fail "exit status $code"
for name in "${videos[@]}"; do
  if [[ -f $target/${name}_timelapse.mp4 ]]; then
    result=$("$here/check_timelapse.py" "$target/$name.mp4" "$target/${name}_timelapse.mp4" 60) || fail "$result"
    echo "  [$form] $result"
  else
    fail "no time-lapse of $name"
  fi
done
exit $status

#!/usr/bin/env bash
# The console program joining videos itself, on clips of several encoders
# and forms made here, each tree joined twice: by the program itself and
# with --join ffmpeg. The two videos decode to the same pictures and carry
# the same sound packets at the same times (compare_joins.py); the own
# join hands ffmpeg no list (the seam keeps every list it is given), and a
# camera with G.711 sound still goes through ffmpeg.
#   join_end_to_end.sh native <orvalen-merge> <ffmpeg-seams.sh> <work dir>
#   join_end_to_end.sh wine <wine-run.sh> <OrvalenMerge.exe> <ffmpeg.exe> <ffmpeg-seams.exe> <work dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
host=$1
shift
if [[ $host == wine ]]; then
  wine_run=$1 merge_exe=$2 ffmpeg_exe=$3 seams_exe=$4 work=$5
else
  merge_exe=$1 seams_exe=$2 work=$3
fi
rm -rf "$work"
mkdir -p "$work/program" "$work/temp"
if [[ $host == wine ]]; then
  cp "$merge_exe" "$work/program/OrvalenMerge.exe"
  cp "$ffmpeg_exe" "$work/program/ffmpeg.exe"
  cp "$seams_exe" "$work/program/ffmpeg-seams.exe"
  hostpath() { local path=$1; echo "Z:${path//\//\\}"; }
  if [[ -z ${ORVALEN_BUILD_DIR:-} ]]; then
    ORVALEN_BUILD_DIR=$(dirname "$(readlink -f "$merge_exe")")
    while [[ $ORVALEN_BUILD_DIR != / && ! -f $ORVALEN_BUILD_DIR/CMakeCache.txt ]]; do
      ORVALEN_BUILD_DIR=$(dirname "$ORVALEN_BUILD_DIR")
    done
  fi
  export ORVALEN_BUILD_DIR
  seams=$work/program/ffmpeg-seams.exe
  real_ffmpeg=$(hostpath "$work/program/ffmpeg.exe")
  run_program() { "$wine_run" "$work/program/OrvalenMerge.exe" "$@"; }
else
  cp "$merge_exe" "$work/program/orvalen-merge"
  cp "$seams_exe" "$work/program/ffmpeg-seams"
  hostpath() { echo "$1"; }
  seams=$work/program/ffmpeg-seams
  real_ffmpeg=$(command -v ffmpeg)
  export TMPDIR=$work/temp
  run_program() { ${ORVALEN_EMULATOR:-} "$work/program/orvalen-merge" "$@"; }
fi

status=0
fail() {
  echo "FAIL ($form): $*" >&2
  status=1
}
skip() {
  echo "skipped ($form): $*"
  [[ -n ${ORVALEN_SKIP_LOG:-} ]] && printf 'join_end_to_end\t%s\t%s\n' "$form" "$*" >>"$ORVALEN_SKIP_LOG"
  return 0
}

# Runs the program on a tree through the seam that keeps the lists it
# hands to ffmpeg; its output in $out, its status in $code.
merge() {
  local tree=$1 target=$2 lists=$3
  shift 3
  mkdir -p "$target" "$lists"
  set +e
  out=$(ORVALEN_KEEP_LISTS=$(hostpath "$lists") ORVALEN_REAL_FFMPEG=$real_ffmpeg \
    run_program "$(hostpath "$tree")" "$(hostpath "$target")" --ffmpeg "$(hostpath "$seams")" "$@" 2>&1 | tr -d '\r')
  code=$?
  set -e
  printf '%s\n' "$out" | sed "s/^/  [$form] /"
}

# Five clips of 3 s of a camera, each with its own pictures and sound, made
# by `make_clip <file> <frequency> <pattern>`.
make_tree() {
  local tree=$1 i
  mkdir -p "$tree/Cam/2019Y07M18D08H"
  for ((i = 0; i < 5; i++)); do
    make_clip "$tree/Cam/2019Y07M18D08H/0${i}M00S.mp4" $((300 + 110 * i)) \
      "$([[ $((i % 2)) == 0 ]] && echo testsrc || echo testsrc2)"
  done
  find "$tree" -name '*.mp4' -exec touch -d '2 hours ago' {} +
}

video=Cam_2019_07_18_170000.mp4
# One form: its tree joined both ways and compared.
join_form() {
  local own=$work/$form/own ff=$work/$form/ffmpeg
  make_tree "$work/$form/tree"
  merge "$work/$form/tree" "$own" "$work/$form/own-lists"
  [[ $code == 0 ]] || fail "the own join exited with $code"
  grep -qF "[1/1] $video: 5 clips, 15 s ... made in" <<<"$out" || fail "no made line"
  [[ -z $(ls -A "$work/$form/own-lists") ]] || fail "the own join handed ffmpeg a list"
  merge "$work/$form/tree" "$ff" "$work/$form/ffmpeg-lists" --join ffmpeg
  [[ $code == 0 ]] || fail "--join ffmpeg exited with $code"
  [[ -n $(ls -A "$work/$form/ffmpeg-lists") ]] || fail "--join ffmpeg handed ffmpeg no list"
  [[ -f $own/$video && -f $ff/$video ]] || { fail "a video is missing"; return; }
  ffprobe -v error -show_entries format=duration -of csv=p=0 "$own/$video" >/dev/null || fail "ffprobe cannot read it"
  "$here/compare_joins.py" "$own/$video" "$ff/$video" || fail "the joins differ"
}

pictures() { echo "-f lavfi -i $1=duration=3:size=160x120:rate=25"; }
sine() { echo "-f lavfi -i sine=duration=3:frequency=$1:sample_rate=${2:-44100}"; }

form="H.264 with B-frames, AAC 44.1 kHz"
make_clip() { ffmpeg -v error $(pictures "$3") $(sine "$2") -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$1"; }
join_form

form="H.264 baseline, AAC 8 kHz mono"
make_clip() {
  ffmpeg -v error $(pictures "$3") $(sine "$2" 8000) -c:v libx264 -profile:v baseline -bf 0 -g 25 -pix_fmt yuv420p \
    -c:a aac -ac 1 -b:a 16k -shortest "$1"
}
join_form

form="H.265 hvc1, AAC 48 kHz"
make_clip() {
  ffmpeg -v error $(pictures "$3") $(sine "$2" 48000) -c:v libx265 -x265-params log-level=none -tag:v hvc1 \
    -pix_fmt yuv420p -c:a aac -shortest "$1"
}
join_form

form="H.265 hev1 with B-frames, no sound"
make_clip() {
  ffmpeg -v error $(pictures "$3") -c:v libx265 -x265-params log-level=none:bframes=3 -tag:v hev1 -pix_fmt yuv420p \
    "$1"
}
join_form

form="H.264, VisualOn AAC 16 kHz"
if gst-inspect-1.0 voaacenc >/dev/null 2>&1; then
  make_clip() {
    gst-launch-1.0 -q audiotestsrc num-buffers=47 samplesperbuffer=1024 freq="$2" ! \
      audio/x-raw,rate=16000,channels=1 ! voaacenc bitrate=32000 ! aacparse ! audio/mpeg,stream-format=adts ! \
      filesink location="$1.aac"
    ffmpeg -v error $(pictures "$3") -i "$1.aac" -c:v libx264 -bf 0 -pix_fmt yuv420p -c:a copy -shortest "$1"
    rm "$1.aac"
  }
  join_form
else
  skip "GStreamer's voaacenc is not installed"
fi

form="H.264, Opus 48 kHz"
# Opus in MP4 states its priming (pre-skip) by its edit list, as AAC does,
# and each packet's length in its tables: 20 ms here, libopus's default.
make_clip() {
  ffmpeg -v error $(pictures "$3") $(sine "$2" 48000) -c:v libx264 -bf 0 -pix_fmt yuv420p -c:a libopus -b:a 32k \
    -shortest "$1"
}
join_form

form="H.264 and AAC with a timecode track, a text track and a second sound track"
# The join keeps the first picture and sound tracks, as ffmpeg's command
# maps them, and leaves the others out.
make_clip() {
  printf '1\n00:00:00,000 --> 00:00:03,000\nPorch\n' >"$1.srt"
  ffmpeg -v error $(pictures "$3") $(sine "$2") $(sine $(($2 * 2)) 16000) -i "$1.srt" \
    -map 0:v -map 1:a -map 2:a -map 3 -c:v libx264 -pix_fmt yuv420p -c:a aac -c:s mov_text \
    -timecode 01:00:00:00 -write_tmcd 1 "$1"
  rm "$1.srt"
}
join_form
own_tracks=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$work/$form/own/$video" | tr '\n' ' ')
[[ $own_tracks == "video audio " ]] || fail "the own join holds the tracks: $own_tracks"

# Five clips, each with its index at the front, one of them cut short (its
# data lost from two thirds on): the program joins the samples that lie
# whole in it, as ffmpeg's join keeps them. The last clip cut short ends
# its sound where its whole samples end, as in ffmpeg's join; one in the
# middle is followed by the next clip at once, where ffmpeg's join leaves
# the gap of what was lost.
for cut in 2 4; do
  compare_options=--after-a-gap
  if ((cut == 4)); then compare_options=--end-as-ffmpeg; fi
  form="H.264 and AAC, clip $cut of 5 cut short"
  make_clip() {
    ffmpeg -v error $(pictures "$3") $(sine "$2") -c:v libx264 -bf 0 -pix_fmt yuv420p -c:a aac -shortest \
      -movflags +faststart "$1"
  }
  tree=$work/cut-short-$cut/tree
  make_tree "$tree"
  cut_clip=$tree/Cam/2019Y07M18D08H/0${cut}M00S.mp4
  truncate -s $(($(stat -c %s "$cut_clip") * 2 / 3)) "$cut_clip"
  touch -d '2 hours ago' "$cut_clip"
  merge "$tree" "$work/cut-short-$cut/own" "$work/cut-short-$cut/own-lists"
  [[ $code == 0 ]] || fail "the own join exited with $code"
  grep -qF "cut short" <<<"$out" || fail "no line names the clip cut short"
  [[ -z $(ls -A "$work/cut-short-$cut/own-lists") ]] || fail "the own join handed ffmpeg a list"
  merge "$tree" "$work/cut-short-$cut/ffmpeg" "$work/cut-short-$cut/ffmpeg-lists" --join ffmpeg
  [[ $code == 0 ]] || fail "--join ffmpeg exited with $code"
  if [[ -f $work/cut-short-$cut/own/$video && -f $work/cut-short-$cut/ffmpeg/$video ]]; then
    "$here/compare_joins.py" "$work/cut-short-$cut/own/$video" "$work/cut-short-$cut/ffmpeg/$video" $compare_options ||
      fail "the joins differ"
  else
    fail "a video is missing"
  fi
done

form="H.264 and AAC, the last clip rebuilt after a power cut"
# Its copy in the run folder joins with the others: the data cut after
# about half of it, the size of its "mdat" box 0, no "moov" box.
mkdir -p "$work/cut/tree/Cam/2019Y07M18D08H"
whole=$work/cut/whole.mp4
ffmpeg -v error $(pictures testsrc) $(sine 500) -c:v libx264 -bf 0 -pix_fmt yuv420p -c:a aac -shortest "$whole"
cp "$whole" "$work/cut/tree/Cam/2019Y07M18D08H/00M00S.mp4"
cp "$whole" "$work/cut/tree/Cam/2019Y07M18D08H/01M00S.mp4"
python3 - "$whole" "$work/cut/tree/Cam/2019Y07M18D08H/02M00S.mp4" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
offset = 0
while data[offset + 4:offset + 8] != b"mdat":
    offset += struct.unpack(">I", data[offset:offset + 4])[0]
size = struct.unpack(">I", data[offset:offset + 4])[0]
cut = bytearray(data[:offset + size // 2])
cut[offset:offset + 4] = b"\0\0\0\0"
open(sys.argv[2], "wb").write(cut)
PY
find "$work/cut/tree" -name '*.mp4' -exec touch -d '2 hours ago' {} +
merge "$work/cut/tree" "$work/cut/own" "$work/cut/own-lists"
[[ $code == 0 ]] || fail "the own join exited with $code"
grep -qF "rebuilt after a power cut" <<<"$out" || fail "the clip was not rebuilt"
[[ -z $(ls -A "$work/cut/own-lists") ]] || fail "the own join handed ffmpeg a list"
merge "$work/cut/tree" "$work/cut/ffmpeg" "$work/cut/ffmpeg-lists" --join ffmpeg
[[ $code == 0 ]] || fail "--join ffmpeg exited with $code"
"$here/compare_joins.py" "$work/cut/own/$video" "$work/cut/ffmpeg/$video" --end-as-ffmpeg || fail "the joins differ"

form="H.264, G.711 A-law"
make_clip() {
  ffmpeg -v error $(pictures "$3") $(sine "$2" 8000) -c:v libx264 -bf 0 -pix_fmt yuv420p -c:a pcm_alaw -ac 1 \
    -f mov -brand mp42 "$1"
}
make_tree "$work/alaw/tree"
merge "$work/alaw/tree" "$work/alaw/out" "$work/alaw/lists"
[[ $code == 0 ]] || fail "exited with $code"
[[ -n $(ls -A "$work/alaw/lists") ]] || fail "the G.711 camera was not joined by ffmpeg"
[[ -f $work/alaw/out/$video ]] || fail "no video"

exit $status

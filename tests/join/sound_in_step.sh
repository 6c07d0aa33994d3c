#!/usr/bin/env bash
# The console program's own join keeps the sound in step with the pictures
# in every player: a table of cameras whose clips carry sound shorter than,
# as long as and longer than their pictures, by less and by more than a
# frame, at 8, 16, 44.1 and 48 kHz (clips made here by Debian's ffmpeg, and
# by GStreamer's VisualOn encoder), each tree joined and the video read back
#  - by the program's own readers (orvalen-sound-probe): every sound frame
#    lasting the 1024 samples it decodes to, the samples of all frames
#    against the track's duration after its edit, and each clip's first
#    shown sound within half a frame of its first picture;
#  - by GStreamer's qtdemux, decoded by faad (qtdemux_sound.py): every
#    packet one frame long, and the samples decoded against the edit's
#    duration within one frame, beside what the two leave out of a single
#    clip (faad's first frame, which gives none; the part of the last
#    frame past the edit);
# and its pictures decoding as the clips' do, one after the other.
#   sound_in_step.sh <orvalen-merge> <orvalen-sound-probe> <work dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
merge_exe=$1 probe=$2 work=$3
rm -rf "$work"
mkdir -p "$work/temp"
export TMPDIR=$work/temp

status=0
fail() {
  echo "FAIL ($form): $*" >&2
  status=1
}
skip() {
  echo "skipped ($form): $*"
  [[ -n ${ORVALEN_SKIP_LOG:-} ]] && printf 'sound_in_step\t%s\t%s\n' "$form" "$*" >>"$ORVALEN_SKIP_LOG"
  return 0
}
value() { awk -v k="$1" '$1 == k { print $2 }' <<<"$2"; }
picture_hashes() {
  ffmpeg -v error -i "$1" -map 0:v:0 -f framemd5 - | grep -v '^#' | cut -d, -f6
}

pictures=2 # seconds of each clip
# Three clips of a camera whose sound lasts $2 frames more than its
# pictures (less when negative) at $1 Hz: `make_clip <file> <rate> <frames> <tone>`.
ffmpeg_clip() {
  local seconds
  seconds=$(awk -v p=$pictures -v f="$3" -v r="$2" 'BEGIN { printf "%.6f", p + f * 1024 / r }')
  ffmpeg -v error -f lavfi -i "testsrc=duration=$pictures:size=160x120:rate=25" \
    -f lavfi -i "sine=frequency=$4:sample_rate=$2:duration=$seconds" \
    -c:v libx264 -bf 0 -pix_fmt yuv420p -c:a aac -ac 1 -b:a 32k "$1"
}
visualon_clip() {
  local frames
  frames=$(awk -v p=$pictures -v f="$3" -v r="$2" 'BEGIN { printf "%d", p * r / 1024 + f + 0.5 }')
  gst-launch-1.0 -q audiotestsrc num-buffers="$frames" samplesperbuffer=1024 freq="$4" ! \
    audio/x-raw,rate="$2",channels=1 ! voaacenc bitrate=32000 ! aacparse ! audio/mpeg,stream-format=adts ! \
    filesink location="$1.aac"
  ffmpeg -v error -f lavfi -i "testsrc=duration=$pictures:size=160x120:rate=25" -i "$1.aac" \
    -c:v libx264 -bf 0 -pix_fmt yuv420p -c:a copy "$1"
  rm "$1.aac"
}

# One camera: its tree made, joined by the program itself, and checked.
check_camera() {
  local maker=$1 rate=$2 frames=$3 dir=$work/$4 i
  local hour=$dir/tree/Cam/2019Y07M18D08H
  mkdir -p "$hour" "$dir/out"
  for ((i = 0; i < 3; i++)); do
    "$maker" "$hour/0${i}M00S.mp4" "$rate" "$frames" $((300 + 110 * i))
  done
  find "$dir/tree" -name '*.mp4' -exec touch -d '2 hours ago' {} +
  local out
  out=$(${ORVALEN_EMULATOR:-} "$merge_exe" "$dir/tree" "$dir/out" 2>&1) || fail "the join exited with $?: $out"
  local video
  video=$(find "$dir/out" -name '*.mp4' | head -1)
  [[ -n $video ]] || { fail "no video: $out"; return; }
  local clips=("$hour"/*.mp4)

  local own
  own=$(${ORVALEN_EMULATOR:-} "$probe" "$video" "${clips[@]}") || { fail "the program's readers cannot read it"; return; }
  local half
  half=$(awk -v r="$rate" 'BEGIN { print 512 / r * 1000 + 0.001 }')
  [[ $(value other-durations "$own") == 0 ]] || fail "$(value other-durations "$own") frames last another time than 1024 samples"
  local decoded track
  decoded=$(value decoded-after-edit "$own") track=$(value track-after-edit "$own")
  ((decoded - track <= 1024 && track - decoded <= 1024)) ||
    fail "its frames decode to $decoded samples after the edit, for a track of $track"
  local offsets
  offsets=$(awk '$1 == "clip" { print $3, $4 }' <<<"$own")
  [[ $(wc -l <<<"$offsets") == 3 ]] || fail "not every clip's sound found: $offsets"
  awk -v half="$half" '$1 != "offset-ms" || $2 > half || -$2 > half { bad = 1 } END { exit bad }' <<<"$offsets" ||
    fail "a clip's first shown sound is more than half a frame ($half ms) from its first picture: $(tr '\n' ' ' <<<"$offsets")"

  local gst
  gst=$("$here/qtdemux_sound.py" "$video") || { fail "qtdemux cannot read it"; return; }
  [[ $(value other-durations "$gst") == 0 ]] || fail "qtdemux gives $(value other-durations "$gst") packets of another length"
  # What qtdemux and faad leave out of any clip (faad's first frame, the
  # part of the last frame past the edit), measured on the first clip.
  local alone
  alone=$("$here/qtdemux_sound.py" "${clips[0]}") || { fail "qtdemux cannot read a clip"; return; }
  local lost=$(($(value track "$alone") - $(value decoded "$alone")))
  decoded=$(value decoded "$gst") track=$(value track "$gst")
  ((track - decoded - lost <= 1024 && decoded + lost - track <= 1024)) ||
    fail "qtdemux and faad decode $decoded samples for an edit of $track (of one clip $lost fewer than its edit)"

  local clip_hashes=""
  for clip in "${clips[@]}"; do clip_hashes+=$(picture_hashes "$clip")$'\n'; done
  [[ $(picture_hashes "$video") == "${clip_hashes%$'\n'}" ]] || fail "its pictures decode otherwise than the clips'"
  echo "$form: offsets $(awk '{ printf "%s ms ", $2 }' <<<"$offsets"), own readers $(value decoded-after-edit "$own")" \
    "of $(value track-after-edit "$own"), qtdemux $(value packets "$gst") packets, faad $decoded of $track ($lost fewer of a clip)"
}

for rate in 8000 16000 44100 48000; do
  for frames in -2.5 -0.4 0 0.4 2.5; do
    form="ffmpeg AAC $rate Hz, sound $frames frames against the pictures"
    check_camera ffmpeg_clip "$rate" "$frames" "ffmpeg-$rate-$frames"
  done
done
if gst-inspect-1.0 voaacenc >/dev/null 2>&1; then
  for frames in -3 0 3; do
    form="VisualOn AAC 16000 Hz, sound $frames frames against the pictures"
    check_camera visualon_clip 16000 "$frames" "visualon-$frames"
  done
else
  form="VisualOn AAC"
  skip "GStreamer's voaacenc is not installed"
fi
exit $status

#!/usr/bin/env bash
# Cameras whose clips carry G.711 (A-law, mu-law) or PCM sound, joined by
# the console program itself: ffmpeg only encodes each clip's sound to AAC,
# and a stand-in ffmpeg that fails on any concat list shows that no list
# reached it. A table of cameras at 8 and 16 kHz, mono, whose sound is
# shorter and longer than their pictures (clips made here by Debian's
# ffmpeg as such cameras write them: QuickTime-style files named .mp4),
# each tree joined with --move-merged (the video verified against its clips
# before they move) and the video read back
#  - by the program's own readers (orvalen-sound-probe): every sound frame
#    lasting the 1024 samples it decodes to, the samples of all frames
#    against the track's duration after its edit, and each clip's first
#    shown sound within one frame of its first picture, found by the bytes
#    of the AAC that ffmpeg makes of the clip's sound with the same
#    arguments (its encoder gives the same bytes for the same sound);
#  - by GStreamer's qtdemux, decoded by faad (qtdemux_sound.py): every
#    packet one frame long, the samples decoded against the edit's duration
#    within one frame;
# and its pictures decoding as the clips' do, one after the other. Then a
# night that needs ffmpeg and has none is refused before anything is
# written.
#   converted_sound_in_step.sh <orvalen-merge> <orvalen-sound-probe> <work dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
merge_exe=$1 probe=$2 work=$3
rm -rf "$work"
mkdir -p "$work/temp" "$work/bin"
export TMPDIR=$work/temp

status=0
fail() {
  echo "FAIL ($form): $*" >&2
  status=1
}
value() { awk -v k="$1" '$1 == k { print $2 }' <<<"$2"; }
picture_hashes() {
  ffmpeg -v error -i "$1" -map 0:v:0 -f framemd5 - | grep -v '^#' | cut -d, -f6
}

# The stand-in: the real ffmpeg, but for a concat list, which it refuses.
real_ffmpeg=$(command -v ffmpeg)
stand_in=$work/bin/ffmpeg
# With ORVALEN_SLOW_ENCODE set, it reads its input at a twentieth of the
# clips' speed, so that an encoding lasts far longer than the test's steps.
cat >"$stand_in" <<EOF
#!/bin/sh
for argument in "\$@"; do
  if [ "\$argument" = concat ]; then echo "a concat list reached ffmpeg" >&2; exit 1; fi
done
if [ -n "\${ORVALEN_SLOW_ENCODE:-}" ]; then exec "$real_ffmpeg" -readrate 0.05 "\$@"; fi
exec "$real_ffmpeg" "\$@"
EOF
chmod +x "$stand_in"

pictures=2 # seconds of each clip
# A clip whose sound, of codec $4 at $2 Hz, lasts $3 frames of 1024 samples
# more than its pictures (less when negative):
# `make_clip <file> <rate> <frames> <codec> <tone>`.
make_clip() {
  local seconds
  seconds=$(awk -v p=$pictures -v f="$3" -v r="$2" 'BEGIN { printf "%.6f", p + f * 1024 / r }')
  ffmpeg -v error -f lavfi -i "testsrc=duration=$pictures:size=160x120:rate=25" \
    -f lavfi -i "sine=frequency=$5:sample_rate=$2:duration=$seconds" \
    -c:v libx264 -bf 0 -pix_fmt yuv420p -c:a "$4" -ac 1 -f mov -brand mp42 "$1"
}
# The clip as the join sees it: its pictures, and its sound encoded as the
# program has ffmpeg encode it (the script's rates: 32 kbit/s at 8 kHz, 48
# at 16 kHz).
encoded_clip() {
  local kbps=32
  (($2 >= 16000)) && kbps=48
  ffmpeg -v error -i "$1" -map 0:v:0 -map 0:a:0 -c:v copy -c:a aac -aac_coder fast -b:a ${kbps}k -f mp4 "$3"
}

# `check_camera <codec> <rate> <frames> <dir> [clips (3)]`
check_camera() {
  local codec=$1 rate=$2 frames=$3 dir=$work/$4 count=${5:-3} i
  local hour=$dir/tree/Cam/2019Y07M18D08H
  mkdir -p "$hour" "$dir/out" "$dir/moved" "$dir/encoded"
  for ((i = 0; i < count; i++)); do
    make_clip "$hour/$(printf '%02d' $i)M00S.mp4" "$rate" "$frames" "$codec" $((300 + 110 * (i % 5)))
  done
  find "$dir/tree" -name '*.mp4' -exec touch -d '2 hours ago' {} +
  local clips=("$hour"/*.mp4) encoded=() clip_hashes=""
  for clip in "${clips[@]}"; do
    encoded+=("$dir/encoded/$(basename "$clip")")
    encoded_clip "$clip" "$rate" "${encoded[-1]}"
    clip_hashes+=$(picture_hashes "$clip")$'\n'
  done
  local out
  out=$(${ORVALEN_EMULATOR:-} "$merge_exe" "$dir/tree" "$dir/out" --ffmpeg "$stand_in" --move-merged "$dir/moved" 2>&1) ||
    fail "the join exited with $?: $out"
  grep -q "$count clips moved" <<<"$out" || fail "the clips did not move after the video verified: $out"
  [[ -z $(ls -A "$TMPDIR") ]] || fail "the run folder stayed: $(ls -A "$TMPDIR")"
  local video
  video=$(find "$dir/out" -name '*.mp4' | head -1)
  [[ -n $video ]] || { fail "no video: $out"; return; }

  local own
  own=$(${ORVALEN_EMULATOR:-} "$probe" "$video" "${encoded[@]}") || { fail "the program's readers cannot read it"; return; }
  local frame_ms
  frame_ms=$(awk -v r="$rate" 'BEGIN { print 1024 / r * 1000 + 0.001 }')
  [[ $(value other-durations "$own") == 0 ]] || fail "$(value other-durations "$own") frames last another time than 1024 samples"
  local decoded track
  decoded=$(value decoded-after-edit "$own") track=$(value track-after-edit "$own")
  ((decoded - track <= 1024 && track - decoded <= 1024)) ||
    fail "its frames decode to $decoded samples after the edit, for a track of $track"
  local offsets
  offsets=$(awk '$1 == "clip" { print $3, $4 }' <<<"$own")
  [[ $(wc -l <<<"$offsets") == "$count" ]] || fail "not every clip's sound found: $offsets"
  awk -v frame="$frame_ms" '$1 != "offset-ms" || $2 > frame || -$2 > frame { bad = 1 } END { exit bad }' <<<"$offsets" ||
    fail "a clip's first shown sound is more than a frame ($frame_ms ms) from its first picture: $(tr '\n' ' ' <<<"$offsets")"

  local gst
  gst=$("$here/qtdemux_sound.py" "$video") || { fail "qtdemux cannot read it"; return; }
  [[ $(value other-durations "$gst") == 0 ]] || fail "qtdemux gives $(value other-durations "$gst") packets of another length"
  local alone
  alone=$("$here/qtdemux_sound.py" "${encoded[0]}") || { fail "qtdemux cannot read an encoded clip"; return; }
  local lost=$(($(value track "$alone") - $(value decoded "$alone")))
  decoded=$(value decoded "$gst") track=$(value track "$gst")
  ((track - decoded - lost <= 1024 && decoded + lost - track <= 1024)) ||
    fail "qtdemux and faad decode $decoded samples for an edit of $track (of one clip $lost fewer than its edit)"

  [[ $(picture_hashes "$video") == "${clip_hashes%$'\n'}" ]] || fail "its pictures decode otherwise than the clips'"
  echo "$form: offsets $(awk '{ printf "%s ms ", $2 }' <<<"$offsets"), own readers $(value decoded-after-edit "$own")" \
    "of $(value track-after-edit "$own"), qtdemux $(value packets "$gst") packets, faad $decoded of $track"
}

for codec in pcm_alaw pcm_mulaw pcm_s16le; do
  for rate in 8000 16000; do
    for frames in -2.5 2.5; do
      form="$codec $rate Hz, sound $frames frames against the pictures"
      check_camera "$codec" "$rate" "$frames" "$codec-$rate-$frames"
    done
  done
done

# More clips than the machine has cores: each ffmpeg encodes several.
form="pcm_alaw 8000 Hz, 24 clips, sound 2.5 frames against the pictures"
check_camera pcm_alaw 8000 2.5 many 24

# No ffmpeg for a night that needs one to encode its sound: refused before
# anything is written, in the words of any night that needs ffmpeg.
form="A-law without ffmpeg"
dir=$work/pcm_alaw-8000-2.5
mkdir -p "$dir/again/Cam/2019Y07M18D08H" "$dir/none"
cp "$dir"/moved/tree/Cam/2019Y07M18D08H/*.mp4 "$dir/again/Cam/2019Y07M18D08H/"
find "$dir/again" -name '*.mp4' -exec touch -d '2 hours ago' {} +
set +e
out=$(${ORVALEN_EMULATOR:-} "$merge_exe" "$dir/again" "$dir/none" --ffmpeg "$work/bin/missing" 2>&1)
code=$?
set -e
((code == 2)) || fail "exit $code, expected 2: $out"
[[ $out == "ffmpeg was not found at \"$work/bin/missing\"." ]] || fail "the refusal says: $out"
[[ -z $(find "$dir/none" -name '*.mp4') ]] || fail "a file was written: $(ls -A "$dir/none")"

# Stopped and killed while ffmpeg encodes: no ffmpeg stays, nothing is left
# in the target; a stopped run removes its run folder, a killed one's goes
# with the next run, which joins the night.
encoders_left() { pgrep -f -- "$TMPDIR/.*sound-" || true; }
expect_no_encoder() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -z $(encoders_left) ]] && return
    sleep 0.1
  done
  fail "ffmpeg left running: $(encoders_left | tr '\n' ' ')"
  kill -KILL $(encoders_left) 2>/dev/null || true
}
start_slow_encoding() {
  local i
  ORVALEN_SLOW_ENCODE=1 ${ORVALEN_EMULATOR:-} "$merge_exe" "$1" "$2" --ffmpeg "$stand_in" >"$work/slow.out" 2>&1 &
  slow_pid=$!
  for ((i = 0; i < 600; i++)); do
    [[ -n $(encoders_left) ]] && return
    sleep 0.1
  done
  fail "no encoding began"
}
for signal in TERM KILL; do
  form="SIG$signal while ffmpeg encodes"
  dir=$work/signalled-$signal
  mkdir -p "$dir/tree/Cam/2019Y07M18D08H" "$dir/out"
  cp "$work"/pcm_alaw-8000-2.5/moved/tree/Cam/2019Y07M18D08H/*.mp4 "$dir/tree/Cam/2019Y07M18D08H/"
  find "$dir/tree" -name '*.mp4' -exec touch -d '2 hours ago' {} +
  start_slow_encoding "$dir/tree" "$dir/out"
  kill -$signal "$slow_pid"
  set +e
  wait "$slow_pid"
  code=$?
  set -e
  expected=$((128 + $(kill -l $signal)))
  ((code == expected)) || fail "exit $code, expected $expected: $(cat "$work/slow.out")"
  expect_no_encoder
  [[ -z $(find "$dir/out" -name '*.mp4') ]] || fail "left in the target: $(ls -A "$dir/out")"
  if [[ $signal == TERM ]]; then
    [[ -z $(ls -A "$TMPDIR") ]] || fail "the run folder stayed: $(ls -A "$TMPDIR")"
  else
    out=$(${ORVALEN_EMULATOR:-} "$merge_exe" "$dir/tree" "$dir/out" --ffmpeg "$stand_in" 2>&1) ||
      fail "the next run exited with $?: $out"
    [[ -n $(find "$dir/out" -name '*.mp4') ]] || fail "the next run made no video: $out"
    [[ -z $(ls -A "$TMPDIR") ]] || fail "the killed run's folder stayed: $(ls -A "$TMPDIR")"
  fi
done
exit $status

#!/usr/bin/env bash
# The console program on real clips, made with the system's ffmpeg; the
# videos measured with ffprobe. On one of two hosts, with the same cases:
# - wine: OrvalenMerge.exe under Wine, joined by the ffmpeg.exe that the
#   release carries, placed beside the program as the zip places it;
# - native: orvalen-merge, joined by the system's ffmpeg found on PATH.
#   console_end_to_end.sh wine <wine-run.sh> <OrvalenMerge.exe> <ffmpeg.exe> <ffmpeg-seams.exe> <work dir>
#   console_end_to_end.sh native <orvalen-merge> <ffmpeg> <ffmpeg-seams.sh> <work dir>
# A native program built for another architecture runs under the emulator
# that ORVALEN_EMULATOR names (qemu-aarch64-static).
set -euo pipefail
host=$1
shift

if [[ $host == wine ]]; then
  wine_run=$1 merge_exe=$2 ffmpeg_exe=$3 seams_exe=$4 work=$5
  program_name=OrvalenMerge
else
  merge_exe=$1 ffmpeg_exe=$2 seams_exe=$3 work=$4
  program_name=orvalen-merge
fi

rm -rf "$work"
mkdir -p "$work/program" "$work/temp"
if [[ $host == wine ]]; then
  program=$work/program/OrvalenMerge.exe
  cp "$merge_exe" "$program"
  cp "$ffmpeg_exe" "$work/program/ffmpeg.exe"
  seams=$work/program/ffmpeg-seams.exe
  cp "$seams_exe" "$seams"
  # A path as the program takes it.
  hostpath() { local path=$1; echo "Z:${path//\//\\}"; }
  # The copy runs in the prefix of the build that made the program.
  if [[ -z ${ORVALEN_BUILD_DIR:-} ]]; then
    ORVALEN_BUILD_DIR=$(dirname "$(readlink -f "$merge_exe")")
    while [[ $ORVALEN_BUILD_DIR != / && ! -f $ORVALEN_BUILD_DIR/CMakeCache.txt ]]; do
      ORVALEN_BUILD_DIR=$(dirname "$ORVALEN_BUILD_DIR")
    done
  fi
  export ORVALEN_BUILD_DIR
  # Wine gives its programs the TEMP of the prefix's user profile, whatever
  # the environment says: the run folders go there.
  temp=${WINEPREFIX:-$ORVALEN_BUILD_DIR/wineprefix}/drive_c/users/$(id -un)/Temp
  # Run folders of earlier runs that were killed would stay there.
  mkdir -p "$temp"
  rm -rf "$temp"/Orvalen_*
  run_program() { "$wine_run" "$program" "$@"; }
else
  program=$work/program/orvalen-merge
  cp "$merge_exe" "$program"
  seams=$work/program/ffmpeg-seams
  cp "$seams_exe" "$seams"
  # The program finds ffmpeg on PATH: the one named first.
  ln -s "$(readlink -f "$ffmpeg_exe")" "$work/program/ffmpeg"
  ffmpeg_exe=$work/program/ffmpeg
  export PATH=$work/program:$PATH
  hostpath() { echo "$1"; }
  temp=$work/temp
  export TMPDIR=$temp
  emulator=${ORVALEN_EMULATOR:-}
  run_program() { $emulator "$program" "$@"; }
fi
# Clips of 3 s, so that a join that lacks one clip is more than 2 s short.
clip=$work/clip.mp4
ffmpeg -v error -f lavfi -i testsrc=duration=3:size=160x120:rate=10 -f lavfi -i sine=duration=3 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$clip"
clip_seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$clip")

# A night of two cameras, every clip written two hours ago: Porch has two
# runs (08:58-09:00 and 09:10-09:11), Gate one (08:58-08:59). Every video
# takes the first clip's camera name, as the window names them.
make_night() {
  local root=$1
  mkdir -p "$root/Porch/2019Y07M18D08H" "$root/Porch/2019Y07M18D09H" "$root/Zgate/2019Y07M18D08H"
  for name in Porch/2019Y07M18D08H/58M00S Porch/2019Y07M18D08H/59M00S Porch/2019Y07M18D09H/00M00S \
              Porch/2019Y07M18D09H/10M00S Porch/2019Y07M18D09H/11M00S \
              Zgate/2019Y07M18D08H/58M00S Zgate/2019Y07M18D08H/59M00S; do
    cp "$clip" "$root/$name.mp4"
  done
  find "$root" -name '*.mp4' -exec touch -d '2 hours ago' {} +
}
first_video=Porch_2019_07_18_175800.mp4   # Porch 08:58-09:00, 3 clips
second_video=Porch_2019_07_18_181000.mp4  # Porch 09:10-09:11, 2 clips
gate_video=Porch_2019_07_18_175800_2.mp4  # Zgate 08:58-08:59, 2 clips

status=0
fail() {
  echo "FAIL ($case): $*" >&2
  status=1
}

# Runs the program; its output in $out, its exit status in $code.
merge() {
  set +e
  out=$(run_program "$@" 2>&1 | tr -d '\r')
  code=$?
  set -e
  printf '%s\n' "$out" | sed "s/^/  [$case] /"
}

expect_code() { [[ $code == "$1" ]] || fail "exit status $code, expected $1"; }
expect_line() { grep -qF -- "$1" <<<"$out" || fail "no line with: $1"; }

check_video() {
  local video=$1 clips=$2
  [[ -f $video ]] || { fail "missing: $video"; return; }
  local seconds
  seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
  awk -v got="$seconds" -v want="$(awk -v c="$clip_seconds" -v n="$clips" 'BEGIN { print c * n }')" \
    'BEGIN { d = got - want; exit !(d < 0.2 && d > -0.2) }' ||
    fail "$video lasts $seconds s, expected $clips x $clip_seconds s"
}

# Nothing of the Run is left in TEMP (which, under Wine, other programs of
# the prefix use too).
run_folders() { ls -A "$temp" | grep '^Orvalen_' || true; }
expect_temp_empty() {
  [[ -z $(run_folders) ]] || fail "left in TEMP: $(run_folders)"
}

# What a run left in a folder: every name but the lock file, which the
# runs that write keep in their target.
left_in() { ls -A "$1" | grep -vxF .orvalen-merge.lock || true; }

# The target's files with their sizes and times, to see that nothing changed.
listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }

case="a night"
make_night "$work/night"
mkdir -p "$work/out"
merge "$(hostpath "$work/night")" "$(hostpath "$work/out")"
expect_code 0
expect_line "[1/3] $first_video: 3 clips, 9 s ... made in"
expect_line "[2/3] $second_video: 2 clips, 6 s ... made in"
expect_line "[3/3] $gate_video: 2 clips, 6 s ... made in"
expect_line "3 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out."
check_video "$work/out/$first_video" 3
check_video "$work/out/$second_video" 2
check_video "$work/out/$gate_video" 2
[[ $(ls "$work/out" | wc -l) == 3 ]] || fail "more in the target than the videos: $(ls "$work/out")"
expect_temp_empty

case="relative paths"
# Typed from the folder that holds them, as a user in a shell types them,
# while ffmpeg reads each list from the run folder in TEMP.
mkdir -p "$work/out-relative"
if [[ $host == wine ]]; then relative_ffmpeg='program\ffmpeg.exe'; else relative_ffmpeg=program/ffmpeg; fi
pushd "$work" >/dev/null
merge ./night out-relative --ffmpeg "$relative_ffmpeg"
popd >/dev/null
expect_code 0
expect_line "3 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out."
check_video "$work/out-relative/$first_video" 3
check_video "$work/out-relative/$gate_video" 2
! compgen -G "$work/out-relative/*.log" >/dev/null || fail "a log of a failed join: $(ls "$work/out-relative")"
expect_temp_empty

case="again"
before=$(listing "$work/out")
merge "$(hostpath "$work/night")" "$(hostpath "$work/out")"
expect_code 0
expect_line "[1/3] $first_video: 3 clips, 9 s ... skipped: exists"
expect_line "0 made, 3 skipped, 0 left for next time, 0 failed; 0 clips left out."
[[ $(listing "$work/out") == "$before" ]] || fail "the target changed"
expect_temp_empty

case="dry run"
mkdir -p "$work/dry"
merge "$(hostpath "$work/night")" "$(hostpath "$work/dry")" --dry-run
expect_code 0
expect_line "[1/3] $first_video: 3 clips, 9 s ... to be made"
expect_line "Dry run: nothing was written."
[[ -z $(ls -A "$work/dry") ]] || fail "the dry run wrote $(ls -A "$work/dry")"
expect_temp_empty

case="still recording"
make_night "$work/recording"
touch "$work/recording/Porch/2019Y07M18D09H/11M00S.mp4"
mkdir -p "$work/out-recording"
merge "$(hostpath "$work/recording")" "$(hostpath "$work/out-recording")"
expect_code 0
expect_line "[2/3] $second_video: 2 clips, 6 s ... left for next time: still recording"
expect_line "2 made, 0 skipped, 1 left for next time, 0 failed; 0 clips left out."
[[ ! -e $work/out-recording/$second_video ]] || fail "the run that may still grow was joined"
check_video "$work/out-recording/$first_video" 3
check_video "$work/out-recording/$gate_video" 2
# With no settle time it is joined.
merge "$(hostpath "$work/recording")" "$(hostpath "$work/out-recording")" --settle 0
expect_code 0
expect_line "1 made, 2 skipped, 0 left for next time, 0 failed; 0 clips left out."
check_video "$work/out-recording/$second_video" 2

case="target refuses one video"
mkdir -p "$work/out-refused/${second_video%.mp4}.joining.mp4"
merge "$(hostpath "$work/night")" "$(hostpath "$work/out-refused")" --join ffmpeg
expect_code 1
expect_line "[2/3] $second_video: 2 clips, 6 s ... failed: "
expect_line "2 made, 0 skipped, 0 left for next time, 1 failed; 0 clips left out."
[[ ! -e $work/out-refused/$second_video ]] || fail "a file under the name of the video that failed"
[[ -s $work/out-refused/${second_video%.mp4}.log ]] || fail "no log of ffmpeg's output beside it"
check_video "$work/out-refused/$first_video" 3
check_video "$work/out-refused/$gate_video" 2
[[ ! -e $work/out-refused/${first_video%.mp4}.log ]] || fail "a log for a video that was made"
expect_temp_empty

case="target refuses one video joined by the program itself"
mkdir -p "$work/out-refused-own/${second_video%.mp4}.joining.mp4"
merge "$(hostpath "$work/night")" "$(hostpath "$work/out-refused-own")"
expect_code 1
expect_line "[2/3] $second_video: 2 clips, 6 s ... failed: "
expect_line "2 made, 0 skipped, 0 left for next time, 1 failed; 0 clips left out."
[[ ! -e $work/out-refused-own/$second_video ]] || fail "a file under the name of the video that failed"
check_video "$work/out-refused-own/$first_video" 3
check_video "$work/out-refused-own/$gate_video" 2
expect_temp_empty

case="clip deleted after the check"
make_night "$work/seam"
mkdir -p "$work/out-seam"
ORVALEN_DELETE_FIRST=$(hostpath "$work/seam/Porch/2019Y07M18D08H/59M00S.mp4") \
ORVALEN_REAL_FFMPEG=$(hostpath "$ffmpeg_exe") \
  merge "$(hostpath "$work/seam")" "$(hostpath "$work/out-seam")" --ffmpeg "$(hostpath "$seams")" --join ffmpeg
expect_code 1
expect_line "[1/3] $first_video: 3 clips, 9 s ... failed: 3 s of 9 s joined"
[[ ! -e $work/out-seam/$first_video ]] || fail "the short video under its own name"
[[ -f $work/out-seam/${first_video%.mp4}.joining.mp4 ]] || fail "the short video is not left under its temporary name"
check_video "$work/out-seam/$second_video" 2
expect_temp_empty

case="clip changed after the Run was prepared"
# The first video goes to ffmpeg, since its clips' pictures are MPEG-4
# Part 2, which the program does not join itself; while ffmpeg joins it, a
# clip of the second video, which the program joins itself, is cut short
# (its index at the front, its data cut). The second video was planned
# from the clip as it was: it fails, naming the clip, and no ffmpeg is
# started for it instead.
make_night "$work/changed"
mkdir -p "$work/out-changed" "$work/changed-lists"
ffmpeg -v error -i "$clip" -c copy -movflags +faststart "$work/front-index.mp4"
head -c $(($(stat -c %s "$work/front-index.mp4") * 3 / 4)) "$work/front-index.mp4" >"$work/cut-short.mp4"
ffmpeg -v error -i "$clip" -c:v mpeg4 -c:a copy "$work/part2.mp4"
for name in 2019Y07M18D08H/58M00S 2019Y07M18D08H/59M00S 2019Y07M18D09H/00M00S; do
  cp "$work/part2.mp4" "$work/changed/Porch/$name.mp4"
done
find "$work/changed" -name '*.mp4' -exec touch -d '2 hours ago' {} +
changed_clip=$work/changed/Porch/2019Y07M18D09H/10M00S.mp4
ORVALEN_REPLACE_FIRST=$(hostpath "$changed_clip") ORVALEN_REPLACE_WITH=$(hostpath "$work/cut-short.mp4") \
ORVALEN_KEEP_LISTS=$(hostpath "$work/changed-lists") ORVALEN_REAL_FFMPEG=$(hostpath "$ffmpeg_exe") \
  merge "$(hostpath "$work/changed")" "$(hostpath "$work/out-changed")" --ffmpeg "$(hostpath "$seams")"
expect_code 1
expect_line "[1/3] $first_video: 3 clips, "
expect_line "[2/3] $second_video: 2 clips, 6 s ... failed: The clip \"$(hostpath "$changed_clip")\" changed"
expect_line "[3/3] $gate_video: 2 clips, 6 s ... made in"
expect_line "2 made, 0 skipped, 0 left for next time, 1 failed; 0 clips left out."
lists=$(ls -A "$work/changed-lists" | wc -l)
((lists == 1)) || fail "ffmpeg was given $lists lists, expected only the first video's"
[[ ! -e $work/out-changed/$second_video ]] || fail "a video of the changed clip under its own name"
[[ ! -e $work/out-changed/${second_video%.mp4}.joining.mp4 ]] || fail "the partial video was left"
check_video "$work/out-changed/$gate_video" 2
expect_temp_empty

case="clips left out"
make_night "$work/leftout"
: >"$work/leftout/Zgate/2019Y07M18D08H/59M00S.mp4"
touch -d '2 hours ago' "$work/leftout/Zgate/2019Y07M18D08H/59M00S.mp4"
mkdir -p "$work/out-leftout-stop" "$work/out-leftout"
merge "$(hostpath "$work/leftout")" "$(hostpath "$work/out-leftout-stop")" --left-out stop
expect_code 1
expect_line "left out: $(hostpath "$work/leftout/Zgate/2019Y07M18D08H/59M00S.mp4") (empty)"
[[ -z $(left_in "$work/out-leftout-stop") ]] || fail "--left-out stop wrote $(left_in "$work/out-leftout-stop")"
merge "$(hostpath "$work/leftout")" "$(hostpath "$work/out-leftout")"
expect_code 0
expect_line "[3/3] $gate_video: 1 clip, 3 s ... made in"
expect_line "left out: $(hostpath "$work/leftout/Zgate/2019Y07M18D08H/59M00S.mp4") (empty)"
expect_line "3 made, 0 skipped, 0 left for next time, 0 failed; 1 clip left out."
check_video "$work/out-leftout/$gate_video" 1
expect_temp_empty

case="longest video"
# At one hour, the Porch run of 08:58-09:00 (17:58-18:00 at +9) is cut at
# 18:00: a video of the first two clips and one of the last.
mkdir -p "$work/out-longest"
merge "$(hostpath "$work/night")" "$(hostpath "$work/out-longest")" --longest 1h
expect_code 0
expect_line "Porch_2019_07_18_175800.mp4: 2 clips, 6 s ... made in"
expect_line "Porch_2019_07_18_180000.mp4: 1 clip, 3 s ... made in"
expect_line "4 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out."
check_video "$work/out-longest/Porch_2019_07_18_175800.mp4" 2
check_video "$work/out-longest/Porch_2019_07_18_180000.mp4" 1
expect_temp_empty

case="clip cut by a power loss"
# Clips without B-frames, as cameras write them; the last one as a power
# loss leaves it: its data cut after about half of it, the size of its
# "mdat" box still 0, no "moov" box. It is rebuilt into the run folder and
# joined after the others, and the card's clip is only read.
mkdir -p "$work/cut/Porch/2019Y07M18D08H" "$work/out-cut"
whole=$work/whole.mp4
ffmpeg -v error -f lavfi -i testsrc=duration=3:size=160x120:rate=10 -f lavfi -i sine=duration=3 \
  -c:v libx264 -bf 0 -pix_fmt yuv420p -c:a aac -shortest "$whole"
cp "$whole" "$work/cut/Porch/2019Y07M18D08H/00M00S.mp4"
cp "$whole" "$work/cut/Porch/2019Y07M18D08H/01M00S.mp4"
python3 - "$whole" "$work/cut/Porch/2019Y07M18D08H/02M00S.mp4" <<'PY'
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
find "$work/cut" -name '*.mp4' -exec touch -d '2 hours ago' {} +
before=$(cd "$work/cut" && sha256sum Porch/2019Y07M18D08H/*.mp4)
merge "$(hostpath "$work/cut")" "$(hostpath "$work/out-cut")"
expect_code 0
# Its whole AAC frames (1024 samples at 44.1 kHz) kept; silent after them
# when they end before its whole pictures (10 a second) do.
cut_size=$(stat -c %s "$work/cut/Porch/2019Y07M18D08H/02M00S.mp4")
whole_before_cut() {
  ffprobe -v error -select_streams "$1" -show_entries packet=pos,size -of csv=p=0 "$whole" |
    awk -F, -v end="$cut_size" 'NF >= 2 && $2 + $1 <= end { n++ } END { print n + 0 }'
}
pictures=$(whole_before_cut v) frames=$(whole_before_cut a)
rebuilt_line="rebuilt after a power cut: $(hostpath "$work/cut/Porch/2019Y07M18D08H/02M00S.mp4")"
if (((pictures * 4410 + 1023) / 1024 <= frames)); then
  expect_line "$rebuilt_line"
  grep -qF -- "$rebuilt_line (sound silent" <<<"$out" && fail "its whole sound said to be silent"
elif ((frames * 1024 / 44100 == 0)); then
  expect_line "$rebuilt_line (sound silent)"
else
  expect_line "$rebuilt_line (sound silent after $((frames * 1024 / 44100)) s)"
fi
expect_line "[1/1] Porch_2019_07_18_170000.mp4: 3 clips, "
expect_line "1 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out."
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/out-cut/Porch_2019_07_18_170000.mp4")
awk -v got="$seconds" -v whole="$clip_seconds" 'BEGIN { exit !(got > 2 * whole + 0.5 && got < 3 * whole) }' ||
  fail "the video lasts $seconds s: not the two whole clips and a part of the cut one"
# The length the program expected, which it checks the join against,
# counts what the rebuilt clip keeps.
said=$(sed -n 's/.*Porch_2019_07_18_170000.mp4: 3 clips, \([0-9]*\) s .*/\1/p' <<<"$out")
awk -v said="${said:-0}" -v got="$seconds" 'BEGIN { d = said - got; exit !(d < 1 && d > -1) }' ||
  fail "the program expected ${said:-no} s, the video lasts $seconds s"
[[ $(cd "$work/cut" && sha256sum Porch/2019Y07M18D08H/*.mp4) == "$before" ]] || fail "the camera's clips changed"
expect_temp_empty

case="fragmented clips, some cut"
# Cameras that write fragmented clips (a "moov" box with "mvex", then a
# "moof" and an "mdat" box for each fragment), of ffmpeg's forms: H.264 and
# AAC with fragments of 0.5 s and default-base-is-moof, of 1 s in CMAF form
# and of 2 s with base data offsets; H.265 without sound; H.264 with A-law.
# Twenty of Porch's clips are cut at random places, as a power loss leaves
# them; Qgate and Zyard have one cut clip each. Each camera's clips make one
# video (named, as every video, after the first clip's camera), with every picture (and AAC frame) that the clips hold whole, bit
# for bit, and no partial picture; the card's clips are only read.
frag=$work/frag
mkdir -p "$frag/Porch/2019Y07M18D08H" "$frag/Qgate/2019Y07M18D09H" "$frag/Zyard/2019Y07M18D10H" "$work/out-frag"
frag_video="-f lavfi -i testsrc=duration=3:size=160x120:rate=10"
frag_sound="-f lavfi -i sine=duration=3"
ffmpeg -v error $frag_video $frag_sound -c:v libx264 -bf 0 -g 5 -pix_fmt yuv420p -c:a aac -shortest \
  -movflags +frag_keyframe+empty_moov+default_base_moof -frag_duration 500000 "$work/frag-moof.mp4"
ffmpeg -v error $frag_video $frag_sound -c:v libx264 -bf 0 -g 10 -pix_fmt yuv420p -c:a aac -shortest \
  -movflags +cmaf+frag_keyframe+empty_moov -frag_duration 1000000 "$work/frag-cmaf.mp4"
ffmpeg -v error $frag_video $frag_sound -c:v libx264 -bf 0 -g 20 -pix_fmt yuv420p -c:a aac -shortest \
  -movflags +frag_keyframe+empty_moov -frag_duration 2000000 "$work/frag-base.mp4"
ffmpeg -v error $frag_video -c:v libx265 -x265-params log-level=none:info=0:keyint=10:bframes=0 -pix_fmt yuv420p \
  -movflags +frag_keyframe+empty_moov -frag_duration 1000000 "$work/frag-h265.mp4"
ffmpeg -v error $frag_video -f lavfi -i sine=duration=3:sample_rate=8000 -ac 1 -c:v libx264 -bf 0 -g 10 \
  -pix_fmt yuv420p -c:a pcm_alaw -shortest -f mov -movflags +frag_keyframe+empty_moov -frag_duration 1000000 \
  "$work/frag-alaw.mp4"
# Cuts the clip $1 to a random length between 15 % and 95 % of it into $2;
# the clip and the length in $cut_clip for the check of the video.
cut_clip() {
  local size length
  size=$(stat -c %s "$1")
  length=$((size * 15 / 100 + (RANDOM * 32768 + RANDOM) % (size * 80 / 100)))
  head -c "$length" "$1" >"$2"
  cut_clip="$1:$length"
}
RANDOM=37
porch_clips=("$work/frag-moof.mp4" "$work/frag-cmaf.mp4")
cp "$work/frag-moof.mp4" "$frag/Porch/2019Y07M18D08H/00M00S.mp4"
cp "$work/frag-cmaf.mp4" "$frag/Porch/2019Y07M18D08H/01M00S.mp4"
forms=("$work/frag-moof.mp4" "$work/frag-cmaf.mp4" "$work/frag-base.mp4")
for ((i = 0; i < 20; i++)); do
  cut_clip "${forms[i % 3]}" "$frag/Porch/2019Y07M18D08H/$(printf '%02d' $((i + 2)))M00S.mp4"
  porch_clips+=("$cut_clip")
done
cp "$work/frag-base.mp4" "$frag/Porch/2019Y07M18D08H/22M00S.mp4"
porch_clips+=("$work/frag-base.mp4")
cp "$work/frag-h265.mp4" "$frag/Qgate/2019Y07M18D09H/00M00S.mp4"
cut_clip "$work/frag-h265.mp4" "$frag/Qgate/2019Y07M18D09H/01M00S.mp4"
gate_clips=("$work/frag-h265.mp4" "$cut_clip")
cp "$work/frag-h265.mp4" "$frag/Qgate/2019Y07M18D09H/02M00S.mp4"
gate_clips+=("$work/frag-h265.mp4")
cp "$work/frag-alaw.mp4" "$frag/Zyard/2019Y07M18D10H/00M00S.mp4"
cut_clip "$work/frag-alaw.mp4" "$frag/Zyard/2019Y07M18D10H/01M00S.mp4"
yard_clips=("$work/frag-alaw.mp4" "$cut_clip")
find "$frag" -name '*.mp4' -exec touch -d '2 hours ago' {} +
before=$(cd "$frag" && find . -name '*.mp4' -exec sha256sum {} + | sort)
merge "$(hostpath "$frag")" "$(hostpath "$work/out-frag")"
expect_code 0
expect_line "joined in part: $(hostpath "$frag/Qgate/2019Y07M18D09H/01M00S.mp4") (cut short: "
expect_line "3 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out."
cut_lines=$(grep -c "^joined in part: .*(cut short: [0-9]* of [0-9]* s kept)$" <<<"$out" || true)
((cut_lines == 22)) || fail "$cut_lines clips named cut short, expected 22"
# A whole fragmented clip counts its 3 s: the lengths the program expects
# are those of the fragments.
expect_line "] Porch_2019_07_18_170000.mp4: 23 clips, "
expect_line "] Porch_2019_07_18_180000.mp4: 3 clips, "
# The lengths the program expects, which it checks each join against,
# are those of the fragments: the whole clips' and what the cut ones keep.
for video in Porch_2019_07_18_170000 Porch_2019_07_18_180000 Porch_2019_07_18_190000; do
  said=$(sed -n "s/.*$video.mp4: [0-9]* clips, \([0-9]*\) s .*/\1/p" <<<"$out")
  seconds=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$work/out-frag/$video.mp4")
  awk -v said="${said:-0}" -v got="$seconds" 'BEGIN { d = said - got; exit !(d < 1 && d > -1) }' ||
    fail "$video: the program expected ${said:-no} s, the video lasts $seconds s"
done
check_frag() {
  "$(dirname "$0")/fragment_join_check.py" "$@" || fail "the video is not the clips' whole pictures"
}
check_frag --sound "$work/out-frag/Porch_2019_07_18_170000.mp4" "${porch_clips[@]}"
check_frag "$work/out-frag/Porch_2019_07_18_180000.mp4" "${gate_clips[@]}"
check_frag "$work/out-frag/Porch_2019_07_18_190000.mp4" "${yard_clips[@]}"
[[ $(cd "$frag" && find . -name '*.mp4' -exec sha256sum {} + | sort) == "$before" ]] ||
  fail "the camera's clips changed"
expect_temp_empty

case="invalid date"
mkdir -p "$work/baddate/Porch/2019Y02M30D08H" "$work/out-baddate"
cp "$clip" "$work/baddate/Porch/2019Y02M30D08H/00M00S.mp4"
merge "$(hostpath "$work/baddate")" "$(hostpath "$work/out-baddate")"
expect_code 1
expect_line "is not a valid date and time"
[[ -z $(left_in "$work/out-baddate") ]] || fail "wrote $(left_in "$work/out-baddate")"
expect_temp_empty

case="Ctrl+C"
# Thirty videos of one clip each; Ctrl+C comes once the first is made, by
# ffmpeg, whose joins take long enough for the others to be still to come.
mkdir -p "$work/stopped/Cam/2019Y07M18D08H" "$work/out-stopped"
for ((minute = 0; minute < 60; minute += 2)); do
  cp "$clip" "$work/stopped/Cam/2019Y07M18D08H/$(printf '%02d' $minute)M00S.mp4"
done
find "$work/stopped" -name '*.mp4' -exec touch -d '2 hours ago' {} +
set +e
if [[ $host == wine ]]; then
  out=$("$(dirname "$0")/send_ctrl_c.py" "made in" "$wine_run" "$program" \
    "$(hostpath "$work/stopped")" "$(hostpath "$work/out-stopped")" --join ffmpeg 2>&1 | tr -d '\r')
else
  out=$("$(dirname "$0")/send_ctrl_c.py" "made in" $emulator "$program" "$work/stopped" "$work/out-stopped" \
    --join ffmpeg 2>&1)
fi
code=$?
set -e
printf '%s\n' "$out" | sed "s/^/  [$case] /"
expect_code 130
made=$(ls "$work/out-stopped" | grep -c '^Cam_.*[0-9]\.mp4$' || true)
(( made >= 1 && made < 30 )) || fail "$made videos made, expected some but not all"
! compgen -G "$work/out-stopped/*.joining.mp4" >/dev/null || fail "a partial video is left"
expect_temp_empty

if [[ $host == native ]]; then
  case="names that are not UTF-8"
  # A Latin-1 folder name, and one with an apostrophe and a backslash,
  # which Windows' names never hold: the clips are found, joined and named
  # by their own bytes; the lines show the byte that is no UTF-8 as \xE9.
  latin=$'Caf\xe9' odd=$'It\'s a\\b'
  mkdir -p "$work/names/$latin/2019Y07M18D08H" "$work/names/$odd/2019Y07M18D09H" "$work/out-names"
  for name in "$latin/2019Y07M18D08H/00M00S" "$latin/2019Y07M18D08H/01M00S" "$odd/2019Y07M18D09H/00M00S" \
              "$odd/2019Y07M18D09H/01M00S"; do
    cp "$clip" "$work/names/$name.mp4"
  done
  find "$work/names" -name '*.mp4' -exec touch -d '2 hours ago' {} +
  merge "$work/names" "$work/out-names"
  expect_code 0
  expect_line 'Caf\xE9_2019_07_18_170000.mp4: 2 clips, 6 s ... made in'
  expect_line 'Caf\xE9_2019_07_18_180000.mp4: 2 clips, 6 s ... made in'
  check_video "$work/out-names/${latin}_2019_07_18_170000.mp4" 2
  check_video "$work/out-names/${latin}_2019_07_18_180000.mp4" 2
  expect_temp_empty
fi

case="a line break in a name"
# A camera folder whose name holds a line break, which no concat list can
# name (Linux allows it; Wine shows it from its Z: drive but cannot open
# it), beside another camera.
broken=$'Yard\nback'
mkdir -p "$work/linebreak/$broken/2019Y07M18D08H" "$work/linebreak/Porch/2019Y07M18D08H" "$work/out-linebreak"
for name in "$broken/2019Y07M18D08H/00M00S" "$broken/2019Y07M18D08H/01M00S" Porch/2019Y07M18D08H/00M00S \
            Porch/2019Y07M18D08H/01M00S; do
  cp "$clip" "$work/linebreak/$name.mp4"
done
find "$work/linebreak" -name '*.mp4' -exec touch -d '2 hours ago' {} +
merge "$(hostpath "$work/linebreak")" "$(hostpath "$work/out-linebreak")"
expect_code 0
expect_line "[1/1] Porch_2019_07_18_170000.mp4: 2 clips, 6 s ... made in"
check_video "$work/out-linebreak/Porch_2019_07_18_170000.mp4" 2
[[ $(ls "$work/out-linebreak") == Porch_2019_07_18_170000.mp4 ]] || fail "in the target: $(ls "$work/out-linebreak")"
expect_temp_empty
if [[ $host == wine ]]; then
  # The folder is named as one the search could not read, its line break
  # shown as \x0A.
  expect_line "could not read the folder $(hostpath "$work/linebreak")\\Yard\x0Aback"
  expect_line "1 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out."
else
  # Its clips are left out before any join and named, the line break shown
  # as \x0A; the video is named, as every video of a Run is, after the
  # first clip's camera.
  expect_line "left out: $work/linebreak/Yard\x0Aback/2019Y07M18D08H/00M00S.mp4 (a line break in its name)"
  expect_line "left out: $work/linebreak/Yard\x0Aback/2019Y07M18D08H/01M00S.mp4 (a line break in its name)"
  expect_line "1 made, 0 skipped, 0 left for next time, 0 failed; 2 clips left out."
fi

# This test's own ffmpeg among the machine's processes: the stand-in and
# the ffmpeg it runs are in the test's program folder, whichever separator
# their command lines spell.
ffmpeg_pattern="${work//\//.}.program.ffmpeg"
ffmpeg_left() { pgrep -f -- "$ffmpeg_pattern" || true; }
# Waits up to 10 s for the last of them to end.
expect_no_ffmpeg() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -z $(ffmpeg_left) ]] && return
    sleep 0.1
  done
  fail "ffmpeg left running: $(ffmpeg_left | tr '\n' ' ')"
  kill -KILL $(ffmpeg_left) 2>/dev/null || true
}

# Starts the program in the background on a join that takes minutes (the
# stand-in reads the clips at a twentieth of their speed) and waits until
# the partial video exists; the program's pid in $slow_pid.
start_slow_join() {
  local source=$1 target=$2 i
  export ORVALEN_SLOW_JOIN=1 ORVALEN_REAL_FFMPEG=$(hostpath "$ffmpeg_exe")
  if [[ $host == wine ]]; then
    "$wine_run" "$program" "$(hostpath "$source")" "$(hostpath "$target")" --ffmpeg "$(hostpath "$seams")" --join ffmpeg \
      >"$work/slow.out" 2>&1 &
  else
    $emulator "$program" "$source" "$target" --ffmpeg "$seams" --join ffmpeg >"$work/slow.out" 2>&1 &
  fi
  slow_pid=$!
  unset ORVALEN_SLOW_JOIN ORVALEN_REAL_FFMPEG
  for ((i = 0; i < 600; i++)); do
    compgen -G "$target/*.joining.mp4" >/dev/null && return
    sleep 0.1
  done
  fail "the join never began"
}

if [[ $host == native ]]; then
  # systemd's stop and a timer's limit send SIGTERM; a closed terminal
  # SIGHUP. Each ends ffmpeg and removes what the Run made.
  for signal in TERM HUP; do
    case="SIG$signal during a join"
    make_night "$work/signalled-$signal"
    mkdir -p "$work/out-signalled-$signal"
    start_slow_join "$work/signalled-$signal" "$work/out-signalled-$signal"
    kill -$signal "$slow_pid"
    set +e
    wait "$slow_pid"
    code=$?
    set -e
    sed "s/^/  [$case] /" "$work/slow.out"
    expect_code $([[ $signal == TERM ]] && echo 143 || echo 130)
    [[ -z $(left_in "$work/out-signalled-$signal") ]] || fail "left in the target: $(left_in "$work/out-signalled-$signal")"
    expect_no_ffmpeg
    expect_temp_empty
  done
fi

case="killed during a join"
# The program ended at once (kill -9, as Task Manager or the Task
# Scheduler's limit ends it): its ffmpeg goes with it; the next run removes
# the partial video and joins it, and removes the killed run's folder with
# its lists.
make_night "$work/killed"
mkdir -p "$work/out-killed"
start_slow_join "$work/killed" "$work/out-killed"
[[ -n $(ffmpeg_left) ]] || fail "no ffmpeg found while it joins"
# A second run into the same target meanwhile (a night that ran long):
# it says so and touches nothing, neither the first one's partial video
# nor the clips.
joining=$(cd "$work/out-killed" && ls -- *.joining.mp4)
case="a second run while one joins"
merge "$(hostpath "$work/killed")" "$(hostpath "$work/out-killed")"
expect_code 3
expect_line "Another merge into \"$(hostpath "$work/out-killed")\" is running; nothing was done."
[[ $(left_in "$work/out-killed") == "$joining" ]] || fail "the target holds $(left_in "$work/out-killed"), not only $joining"
case="killed during a join"
program_pids=$(pgrep -f -- "${work//\//.}.program.${program##*/}" || true)
[[ -n $program_pids ]] || fail "the program's process was not found"
kill -KILL $program_pids $slow_pid 2>/dev/null || true
wait "$slow_pid" || true
expect_no_ffmpeg
compgen -G "$work/out-killed/*.joining.mp4" >/dev/null || fail "no partial video was left to remove"
# The killed run's lock went with it: the next run is not blocked.
merge "$(hostpath "$work/killed")" "$(hostpath "$work/out-killed")"
expect_code 0
expect_line "3 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out."
check_video "$work/out-killed/$first_video" 3
! compgen -G "$work/out-killed/*.joining.mp4" >/dev/null || fail "a partial video is left"
expect_temp_empty

# --move-merged: where each clip of the night goes, below the source
# folder's own name.
night_clips="Porch/2019Y07M18D08H/58M00S Porch/2019Y07M18D08H/59M00S Porch/2019Y07M18D09H/00M00S
Porch/2019Y07M18D09H/10M00S Porch/2019Y07M18D09H/11M00S Zgate/2019Y07M18D08H/58M00S Zgate/2019Y07M18D08H/59M00S"
# Every clip of the night is either still in the source or, unchanged, in
# the folder for merged clips, never in both; the counts in $in_source and
# $in_moved.
expect_every_clip_once() {
  local source=$1 moved=$2 name
  in_source=0 in_moved=0
  for name in $night_clips; do
    if [[ -f $source/$name.mp4 && -f $moved/$name.mp4 ]]; then
      fail "$name.mp4 is in the source and in $moved"
    elif [[ -f $source/$name.mp4 ]]; then
      in_source=$((in_source + 1))
    elif [[ -f $moved/$name.mp4 ]]; then
      cmp -s "$clip" "$moved/$name.mp4" || fail "$name.mp4 changed on its move"
      in_moved=$((in_moved + 1))
    else
      fail "$name.mp4 is lost"
    fi
  done
}

case="clips moved"
make_night "$work/moving"
mkdir -p "$work/out-moving" "$work/moved"
merge "$(hostpath "$work/moving")" "$(hostpath "$work/out-moving")" --move-merged "$(hostpath "$work/moved")"
expect_code 0
expect_line "[1/3] $first_video: 3 clips, 9 s ... made in"
expect_line "[2/3] $second_video: 2 clips, 6 s ... made in"
grep -qE "^\[1/3\] $first_video: .* made in [0-9.]+ s, 3 clips moved$" <<<"$out" || fail "no line: 3 clips moved"
grep -qE "^\[3/3\] $gate_video: .* made in [0-9.]+ s, 2 clips moved$" <<<"$out" || fail "no line: 2 clips moved"
expect_line "3 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out. 7 clips moved, 0 kept."
check_video "$work/out-moving/$first_video" 3
expect_every_clip_once "$work/moving" "$work/moved/moving"
((in_moved == 7)) || fail "$in_moved of 7 clips moved"
# The hour folders left empty went; the cameras' folders stay for them.
[[ -z $(cd "$work/moving" && find . -mindepth 2) ]] || fail "left in the source: $(cd "$work/moving" && find . -mindepth 2)"
[[ -d $work/moving/Porch && -d $work/moving/Zgate ]] || fail "a camera's folder went"
# The next night finds nothing to do.
merge "$(hostpath "$work/moving")" "$(hostpath "$work/out-moving")" --move-merged "$(hostpath "$work/moved")"
expect_code 0
expect_line "No clips in"
expect_temp_empty

case="dry run of the moves"
make_night "$work/dry-moving"
mkdir -p "$work/out-dry-moving" "$work/dry-moved"
merge "$(hostpath "$work/dry-moving")" "$(hostpath "$work/out-dry-moving")" --move-merged "$(hostpath "$work/dry-moved")" \
  --dry-run
expect_code 0
expect_line "[1/3] $first_video: 3 clips, 9 s ... to be made, 3 clips to be moved"
expect_line "[3/3] $gate_video: 2 clips, 6 s ... to be made, 2 clips to be moved"
[[ -z $(ls -A "$work/out-dry-moving") && -z $(ls -A "$work/dry-moved") ]] || fail "the dry run wrote"
expect_every_clip_once "$work/dry-moving" "$work/dry-moved/dry-moving"
((in_source == 7)) || fail "the dry run moved clips"

case="videos made before, moved when they verify"
# Made by a night without the option; one clip's name is taken in the
# folder for merged clips, and that clip stays.
make_night "$work/made-before"
mkdir -p "$work/out-made-before" "$work/moved-before/made-before/Porch/2019Y07M18D08H"
merge "$(hostpath "$work/made-before")" "$(hostpath "$work/out-made-before")"
expect_code 0
echo other >"$work/moved-before/made-before/Porch/2019Y07M18D08H/59M00S.mp4"
merge "$(hostpath "$work/made-before")" "$(hostpath "$work/out-made-before")" \
  --move-merged "$(hostpath "$work/moved-before")"
expect_code 0
expect_line "[1/3] $first_video: 3 clips, 9 s ... skipped: exists, 2 clips moved, 1 kept (their names are taken in the folder they go to)"
expect_line "[2/3] $second_video: 2 clips, 6 s ... skipped: exists, 2 clips moved"
expect_line "0 made, 3 skipped, 0 left for next time, 0 failed; 0 clips left out. 6 clips moved, 1 kept."
[[ -f $work/made-before/Porch/2019Y07M18D08H/59M00S.mp4 ]] || fail "the clip whose name was taken moved"
[[ $(cat "$work/moved-before/made-before/Porch/2019Y07M18D08H/59M00S.mp4") == other ]] || fail "a file in the folder was replaced"

case="a join that loses pictures"
# A clip rewritten shorter (25 pictures of its 30) between the check and
# the join: the video lasts long enough, but holds 85 of its 90 pictures.
short=$work/short.mp4
ffmpeg -v error -f lavfi -i testsrc=duration=2.5:size=160x120:rate=10 -f lavfi -i sine=duration=2.5 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$short"
make_night "$work/losing"
mkdir -p "$work/out-losing" "$work/lost-moved"
cp "$work/losing/Porch/2019Y07M18D08H/59M00S.mp4" "$work/losing-59.mp4"
ORVALEN_REPLACE_FIRST=$(hostpath "$work/losing/Porch/2019Y07M18D08H/59M00S.mp4") \
ORVALEN_REPLACE_WITH=$(hostpath "$short") ORVALEN_REAL_FFMPEG=$(hostpath "$ffmpeg_exe") \
  merge "$(hostpath "$work/losing")" "$(hostpath "$work/out-losing")" --move-merged "$(hostpath "$work/lost-moved")" \
  --ffmpeg "$(hostpath "$seams")" --join ffmpeg
expect_code 1
expect_line "[1/3] $first_video: 3 clips, 9 s ... failed: clips kept: the video holds 85 of 90 pictures"
expect_line "2 made, 0 skipped, 0 left for next time, 1 failed; 0 clips left out. 4 clips moved, 3 kept."
for name in Porch/2019Y07M18D08H/58M00S Porch/2019Y07M18D08H/59M00S Porch/2019Y07M18D09H/00M00S; do
  [[ -f $work/losing/$name.mp4 && ! -e $work/lost-moved/losing/$name.mp4 ]] || fail "$name.mp4 moved"
done
[[ ! -e $work/out-losing/$first_video ]] || fail "the video that lost pictures has its own name"
[[ -s $work/out-losing/${first_video%.mp4}.log ]] || fail "no log beside the video that failed"
[[ -f $work/lost-moved/losing/Porch/2019Y07M18D09H/10M00S.mp4 ]] || fail "a verified video's clips did not move"
expect_temp_empty

case="two runs a second apart"
# Each of the first run's joins starts 2 s late; the second run comes a
# second after the first, says so and does nothing; the first makes every
# video and moves its clips.
make_night "$work/twice"
mkdir -p "$work/out-twice" "$work/twice-moved"
if [[ $host == wine ]]; then
  ORVALEN_SLOW_START=2 ORVALEN_REAL_FFMPEG=$(hostpath "$ffmpeg_exe") "$wine_run" "$program" "$(hostpath "$work/twice")" \
    "$(hostpath "$work/out-twice")" --move-merged "$(hostpath "$work/twice-moved")" --ffmpeg "$(hostpath "$seams")" --join ffmpeg \
    >"$work/first.out" 2>&1 &
else
  ORVALEN_SLOW_START=2 ORVALEN_REAL_FFMPEG=$ffmpeg_exe $emulator "$program" "$work/twice" "$work/out-twice" \
    --move-merged "$work/twice-moved" --ffmpeg "$seams" --join ffmpeg >"$work/first.out" 2>&1 &
fi
first_pid=$!
sleep 1
merge "$(hostpath "$work/twice")" "$(hostpath "$work/out-twice")" --move-merged "$(hostpath "$work/twice-moved")"
expect_code 3
expect_line "Another merge into \"$(hostpath "$work/out-twice")\" is running; nothing was done."
set +e
wait "$first_pid"
code=$?
set -e
out=$(tr -d '\r' <"$work/first.out")
printf '%s\n' "$out" | sed "s/^/  [$case, the first] /"
expect_code 0
expect_line "3 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out. 7 clips moved, 0 kept."
expect_every_clip_once "$work/twice" "$work/twice-moved/twice"
((in_moved == 7)) || fail "$in_moved of 7 clips moved"
expect_temp_empty

case="a rebuilt clip's video moves its clips"
# The night of the clip cut by a power loss: the cut clip, merged as its
# rebuilt copy, moves with the others, once the video holds the pictures
# the copy gives; and so it does for the video made before, the copy
# rebuilt again for its count.
cut_before=$(cd "$work/cut" && sha256sum Porch/2019Y07M18D08H/*.mp4)
for made_before in no yes; do
  rm -rf "$work/cut-moving" "$work/out-cut-moving" "$work/cut-moved"
  cp -a "$work/cut" "$work/cut-moving"
  mkdir -p "$work/out-cut-moving" "$work/cut-moved"
  [[ $made_before == yes ]] && merge "$(hostpath "$work/cut-moving")" "$(hostpath "$work/out-cut-moving")"
  merge "$(hostpath "$work/cut-moving")" "$(hostpath "$work/out-cut-moving")" --move-merged "$(hostpath "$work/cut-moved")"
  expect_code 0
  if [[ $made_before == yes ]]; then
    expect_line "[1/1] Porch_2019_07_18_170000.mp4: 3 clips, "
    expect_line "skipped: exists, 3 clips moved"
  else
    grep -qE "^\[1/1\] Porch_2019_07_18_170000.mp4: 3 clips, .* made in [0-9.]+ s, 3 clips moved$" <<<"$out" ||
      fail "no line: made, 3 clips moved"
  fi
  [[ $(cd "$work/cut-moved/cut-moving" && sha256sum Porch/2019Y07M18D08H/*.mp4) == "$cut_before" ]] ||
    fail "the clips moved are not the camera's clips as they were"
  expect_temp_empty
done

case="folders for merged clips refused"
make_night "$work/refusing"
mkdir -p "$work/out-refusing" "$work/refusing/Porch/merged"
before=$(cd "$work/refusing" && find . | sort)
merge "$(hostpath "$work/refusing")" "$(hostpath "$work/out-refusing")" \
  --move-merged "$(hostpath "$work/refusing/Porch/merged")"
expect_code 2
expect_line "The folder for the merged clips \"$(hostpath "$work/refusing/Porch/merged")\" and the source folder \"$(hostpath "$work/refusing")\" lie inside one another; nothing was done."
merge "$(hostpath "$work/refusing/Porch")" "$(hostpath "$work/out-refusing")" --move-merged "$(hostpath "$work")"
expect_code 2
expect_line "lie inside one another; nothing was done."
merge "$(hostpath "$work/refusing")" "$(hostpath "$work/out-refusing")" --move-merged "$(hostpath "$work/no such folder")"
expect_code 2
expect_line "The folder for the merged clips \"$(hostpath "$work/no such folder")\" does not exist."
# Another file system, and one that cannot be written: small drives of
# their own (as root).
mkdir -p "$work/other-fs" "$work/read-only-fs"
if mount -t tmpfs -o size=1m tmpfs "$work/other-fs" 2>/dev/null; then
  mount -t tmpfs -o size=1m,ro tmpfs "$work/read-only-fs"
  merge "$(hostpath "$work/refusing")" "$(hostpath "$work/out-refusing")" --move-merged "$(hostpath "$work/other-fs")"
  expect_code 2
  expect_line "The folder for the merged clips \"$(hostpath "$work/other-fs")\" is on another drive than the source folder \"$(hostpath "$work/refusing")\"; clips are only moved within one drive, and nothing was done."
  [[ -z $(ls -A "$work/other-fs") ]] || fail "left on the other drive: $(ls -A "$work/other-fs")"
  merge "$(hostpath "$work/refusing")" "$(hostpath "$work/out-refusing")" --move-merged "$(hostpath "$work/read-only-fs")"
  expect_code 2
  expect_line "The folder for the merged clips \"$(hostpath "$work/read-only-fs")\" cannot be written; nothing was done."
  umount "$work/other-fs" "$work/read-only-fs"
else
  echo "skipped: no tmpfs can be mounted here (not root)"
  [[ -n ${ORVALEN_SKIP_LOG:-} ]] &&
    printf 'console_end_to_end\tanother file system\tno tmpfs can be mounted (not root)\n' >>"$ORVALEN_SKIP_LOG"
fi
[[ -z $(left_in "$work/out-refusing") ]] || fail "a refused run wrote $(left_in "$work/out-refusing")"
[[ $(cd "$work/refusing" && find . | sort) == "$before" ]] || fail "a refused run changed the source"
expect_temp_empty

if [[ $host == native && -z ${emulator:-} ]]; then
  # One camera's folder (its two videos), killed at its 2nd rename (the
  # note of the first video's moves, once the video has its name) and at
  # its 4th (the first video's second clip, its first moved): every clip
  # is on one side, and the next night finishes the moves.
  for at in 2 4; do
    case="killed during the moves at rename $at"
    make_night "$work/killed-moving-$at"
    mkdir -p "$work/out-killed-moving-$at" "$work/killed-moved-$at"
    set +e
    strace -f -o /dev/null -e trace=renameat2 -e inject=renameat2:signal=SIGKILL:when=$at \
      "$program" "$work/killed-moving-$at/Porch" "$work/out-killed-moving-$at" --move-merged "$work/killed-moved-$at" \
      >/dev/null 2>&1
    code=$?
    set -e
    expect_code 137
    expect_every_clip_once "$work/killed-moving-$at" "$work/killed-moved-$at"
    ((in_moved == (at == 4 ? 1 : 0))) || fail "$in_moved clips moved before the kill"
    merge "$work/killed-moving-$at/Porch" "$work/out-killed-moving-$at" --move-merged "$work/killed-moved-$at"
    expect_code 0
    if ((at == 2)); then
      expect_line "[1/2] $first_video: 3 clips, 9 s ... skipped: exists, 3 clips moved"
      expect_line "1 made, 1 skipped, 0 left for next time, 0 failed; 0 clips left out. 5 clips moved, 0 kept."
    else
      expect_line "finished moving the clips of $first_video that a stopped run had begun, 2 clips moved"
      expect_line "[1/1] $second_video: 2 clips, 6 s ... made in"
      expect_line "1 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out. 4 clips moved, 0 kept."
    fi
    expect_every_clip_once "$work/killed-moving-$at" "$work/killed-moved-$at"
    ((in_moved == 5 && in_source == 2)) || fail "$in_moved clips moved, $in_source in the source, after the next night"
    check_video "$work/out-killed-moving-$at/$first_video" 3
    [[ -z $(ls -A "$work/out-killed-moving-$at" | grep moving || true) ]] || fail "the note of the moves is left"
    for folder in $(run_folders); do rm -rf "${temp:?}/$folder"; done
  done
elif [[ $host == native ]]; then
  echo "skipped: killed during the moves (strace cannot trace a program under $emulator)"
  [[ -n ${ORVALEN_SKIP_LOG:-} ]] &&
    printf 'console_end_to_end\tkilled during the moves\tstrace cannot trace a program under qemu-user\n' >>"$ORVALEN_SKIP_LOG"
fi

case="no ffmpeg where the program joins every video"
make_night "$work/no-ffmpeg"
mkdir -p "$work/out-no-ffmpeg"
merge "$(hostpath "$work/no-ffmpeg")" "$(hostpath "$work/out-no-ffmpeg")" --ffmpeg "$(hostpath "$work/no such ffmpeg")"
expect_code 0
expect_line "3 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out."
check_video "$work/out-no-ffmpeg/$first_video" 3
check_video "$work/out-no-ffmpeg/$gate_video" 2
expect_temp_empty

# Its copy is made only once the Run is carried out, of its reference's form.
case="a rebuilt clip joined with no ffmpeg"
mkdir -p "$work/out-cut-no-ffmpeg"
merge "$(hostpath "$work/cut")" "$(hostpath "$work/out-cut-no-ffmpeg")" --ffmpeg "$(hostpath "$work/no such ffmpeg")"
expect_code 0
expect_line "1 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out."
[[ $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/out-cut-no-ffmpeg/Porch_2019_07_18_170000.mp4") == \
   $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/out-cut/Porch_2019_07_18_170000.mp4") ]] ||
  fail "the video differs in length from the one joined with an ffmpeg there"
expect_temp_empty

# A G.711 camera beside one the program joins itself: ffmpeg must convert
# its sound, and without one the whole night is refused before anything is
# written, with the words of a missing ffmpeg.
case="a G.711 camera without ffmpeg"
alaw_clip=$work/alaw-clip.mp4
ffmpeg -v error -f lavfi -i testsrc=duration=3:size=160x120:rate=10 -f lavfi -i sine=duration=3:sample_rate=8000 \
  -c:v libx264 -pix_fmt yuv420p -c:a pcm_alaw -ac 1 -shortest -f mov -brand mp42 "$alaw_clip"
make_night "$work/alaw"
mkdir -p "$work/alaw/Yard/2019Y07M18D08H" "$work/out-alaw"
cp "$alaw_clip" "$work/alaw/Yard/2019Y07M18D08H/58M00S.mp4"
cp "$alaw_clip" "$work/alaw/Yard/2019Y07M18D08H/59M00S.mp4"
find "$work/alaw" -name '*.mp4' -exec touch -d '2 hours ago' {} +
if [[ $host == wine ]]; then missing_ffmpeg_name=ffmpeg.exe; else missing_ffmpeg_name=ffmpeg; fi
merge "$(hostpath "$work/alaw")" "$(hostpath "$work/out-alaw")" --ffmpeg "$(hostpath "$work/no such ffmpeg")"
expect_code 2
expect_line "$missing_ffmpeg_name was not found at \"$(hostpath "$work/no such ffmpeg")\"."
[[ -z $(left_in "$work/out-alaw") ]] || fail "a refused run wrote $(left_in "$work/out-alaw")"
expect_temp_empty
if [[ $host == native ]]; then
  # No --ffmpeg, and none on PATH: the same two nights.
  no_path_run() {
    set +e
    out=$(PATH=/nonexistent ${emulator:+$(command -v "$emulator")} "$program" "$@" 2>&1)
    code=$?
    set -e
    printf '%s\n' "$out" | sed "s/^/  [$case] /"
  }
  case="a G.711 camera and no ffmpeg on PATH"
  no_path_run "$work/alaw" "$work/out-alaw"
  expect_code 2
  expect_line "ffmpeg was not found on PATH; name it with --ffmpeg."
  [[ -z $(left_in "$work/out-alaw") ]] || fail "a refused run wrote $(left_in "$work/out-alaw")"
  case="no ffmpeg on PATH where the program joins every video"
  mkdir -p "$work/out-no-path"
  no_path_run "$work/no-ffmpeg" "$work/out-no-path"
  expect_code 0
  expect_line "3 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out."
  expect_temp_empty
fi

# The free space a video needs on a file system that shares the clips'
# blocks with it (btrfs, of a loop device made as root): the program's own
# join adds little more than its index, ffmpeg's writes the video whole.
case="a target that shares the clips' blocks"
shared=$work/shared
if [[ $host == wine ]]; then
  echo "skipped: $case (Wine's drives offer no block cloning)"
  [[ -n ${ORVALEN_SKIP_LOG:-} ]] &&
    printf 'console_end_to_end\tshared blocks\tWine'"'"'s drives offer no block cloning\n' >>"$ORVALEN_SKIP_LOG"
elif ! command -v mkfs.btrfs >/dev/null || ! truncate -s 512M "$work/shared.img" ||
     ! mkfs.btrfs -q -f "$work/shared.img" >/dev/null 2>&1 || ! mkdir -p "$shared" ||
     ! mount -o loop "$work/shared.img" "$shared" 2>/dev/null; then
  echo "skipped: $case (no btrfs can be made and mounted here)"
  [[ -n ${ORVALEN_SKIP_LOG:-} ]] &&
    printf 'console_end_to_end\tshared blocks\tno btrfs can be made and mounted (mkfs.btrfs, loop devices, root)\n' \
      >>"$ORVALEN_SKIP_LOG"
else
  trap 'umount "$shared" 2>/dev/null || true' EXIT
  # Pictures of noise, coded without loss: clips of about 9 MB each.
  mkdir -p "$shared/night/Porch/2019Y07M18D08H" "$shared/out"
  ffmpeg -v error -f lavfi -i "nullsrc=s=320x240:r=25:d=3,geq=random(1)*255:128:128" -f lavfi -i sine=duration=3 \
    -c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv420p -c:a aac -shortest "$shared/night/Porch/2019Y07M18D08H/56M00S.mp4"
  for minute in 57 58 59; do
    cp "$shared/night/Porch/2019Y07M18D08H/56M00S.mp4" "$shared/night/Porch/2019Y07M18D08H/${minute}M00S.mp4"
  done
  find "$shared/night" -name '*.mp4' -exec touch -d '2 hours ago' {} +
  sync
  clips_size=$(du -cb "$shared"/night/Porch/*/*.mp4 | tail -n1 | cut -f1)
  # Free space of a third of the video left on the drive.
  avail=$(df -B1 --output=avail "$shared" | tail -n1)
  fallocate -l $((avail - clips_size / 3)) "$shared/filler"
  sync
  avail=$(df -B1 --output=avail "$shared" | tail -n1)
  ((avail < clips_size / 2)) || fail "the drive has $avail bytes free for a video of $clips_size"
  merge "$shared/night" "$shared/out" --join ffmpeg
  expect_code 1
  expect_line "Nothing joined: choose a target folder on a drive with more free space"
  merge "$shared/night" "$shared/out"
  expect_code 0
  expect_line "1 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out."
  check_video "$shared/out/Porch_2019_07_18_175600.mp4" 4
  umount "$shared"
  trap - EXIT
  rm -f "$work/shared.img"
fi

case="wrong argument"
merge "$(hostpath "$work/night")" "$(hostpath "$work/out")" --longest 2h
expect_code 2
expect_line "$program_name: --longest takes none, 15m, 1h or 1d, not \"2h\". Try --help."
merge "$(hostpath "$work/night")" "$(hostpath "$work/no such folder")"
expect_code 2
merge --help
expect_code 0
expect_line "$program_name 1."
# --version says the name and version alone, on one line.
merge --version
expect_code 0
[[ $out =~ ^$program_name\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version said: $out"

exit $status

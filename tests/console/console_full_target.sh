#!/usr/bin/env bash
# The console program when the target's drive fills during a join, on
# either host (the arguments of merge_host.sh): another program takes the
# space after the free space was counted. The target is a small tmpfs of
# its own (mounted as root; without root the test is skipped, status 77);
# under Wine it gets a drive letter, whose root is what Wine reports the
# free space of. The second writer is the stand-in ffmpeg, started after
# the check, which fills the drive to all but a megabyte before it runs the
# real one: ffmpeg's join and then the program's own join each write part
# of their video and fail with the system's words, the partial video goes,
# no clip moves, the status is 1, and the next night joins them.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/merge_host.sh" "$@"

drive=$work/drive
mkdir -p "$drive"
if ! mount -t tmpfs -o size=24m tmpfs "$drive" 2>/dev/null; then
  case="a target that fills"
  skip_case "no tmpfs can be mounted here (not root)"
  exit 77
fi
letter_link=
cleanup() {
  umount "$drive" 2>/dev/null || true
  if [[ -n $letter_link ]]; then rm -f "$letter_link"; fi
}
trap cleanup EXIT
mkdir -p "$drive/out"
if [[ $host == wine ]]; then
  letter_link=${WINEPREFIX:-$ORVALEN_BUILD_DIR/wineprefix}/dosdevices/k:
  ln -sfn "$drive" "$letter_link"
  on_drive() { local path=$1; echo "K:${path//\//\\}"; }
  real_ffmpeg=$(hostpath "$work/program/ffmpeg.exe")
else
  on_drive() { echo "$drive$1"; }
  real_ffmpeg=$ffmpeg_exe
fi
target=$(on_drive /out)

# Pictures of noise, coded without loss: clips of about 2 MB, videos of
# about 7 MB, both of which fit the drive when the Run counts its space.
# Aaa's pictures are MPEG-4 Part 2, which sends its video to ffmpeg even
# where the program joins the rest itself, and its middle clip is cut
# short (its index first, then the end of its data lost); Porch's video is
# the program's own join.
clip=$work/clip.mp4
ffmpeg -v error -f lavfi -i "nullsrc=s=160x120:r=25:d=3,geq=random(1)*255:128:128" -f lavfi -i sine=duration=3 \
  -c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv420p -c:a aac -shortest -movflags +faststart "$clip"
part2=$work/part2.mp4
ffmpeg -v error -i "$clip" -c:v mpeg4 -q:v 1 -c:a copy -movflags +faststart "$part2"
night=$work/night
mkdir -p "$night/Aaa/2019Y07M18D08H" "$night/Porch/2019Y07M18D09H" "$work/moved"
for minute in 56 57 58; do cp "$part2" "$night/Aaa/2019Y07M18D08H/${minute}M00S.mp4"; done
truncate -s $(($(stat -c %s "$part2") * 2 / 3)) "$night/Aaa/2019Y07M18D08H/57M00S.mp4"
for minute in 10 11 12; do cp "$clip" "$night/Porch/2019Y07M18D09H/${minute}M00S.mp4"; done
find "$night" -name '*.mp4' -exec touch -d '2 hours ago' {} +
clips_before=$(cd "$night" && find . -name '*.mp4' | sort)
first_video=Aaa_2019_07_18_175600.mp4
second_video=Aaa_2019_07_18_181000.mp4

full_text="No space left on device"
# Under Wine, ffmpeg.exe never learns that the drive is full: Wine's C
# runtime gives a write that fills it part-way another errno, and its log
# says "Bad file descriptor" (real Windows maps ERROR_DISK_FULL to ENOSPC).
# The program's own join hears ERROR_DISK_FULL, which Wine words its own way.
ffmpeg_words=yes
if [[ $host == wine ]]; then ffmpeg_words=no; fi
# The line of a video that failed, with the reason expected where it is
# known.
expect_failure() {
  local number=$1 video=$2 words=$3
  local line
  line=$(grep -E "^\[$number/2\] $video: 3 clips, .* \.\.\. failed: " <<<"$out" || true)
  if [[ -z $line ]]; then
    fail "no failed line for $video"
  elif [[ -n $words && $line != *"failed: $words" ]]; then
    fail "$video does not fail with \"$words\": $line"
  elif [[ $line == *"Stream write error" ]]; then
    fail "$video fails without the system's words: $line"
  fi
}
# What is left in the target but the lock and the filler.
left_in_target() { ls -A "$drive/out" | grep -vxF -e .orvalen-merge.lock -e filler || true; }

for join in own ffmpeg; do
  case="the drive fills during the joins ($join)"
  rm -f "$drive/out/filler"
  ORVALEN_FILL_DRIVE=$target ORVALEN_FILL_LEAVE=$((1 << 20)) ORVALEN_REAL_FFMPEG=$real_ffmpeg \
    merge "$(hostpath "$night")" "$target" --join "$join" --ffmpeg "$(hostpath "$seams")" \
    --move-merged "$(hostpath "$work/moved")"
  expect_code 1
  [[ -e $drive/out/filler ]] || fail "the stand-in did not fill the drive"
  ffmpeg_expected=$full_text
  if [[ $ffmpeg_words == no ]]; then ffmpeg_expected=; fi
  expect_failure 1 "$first_video" "$ffmpeg_expected"
  if [[ $join == ffmpeg ]]; then
    expect_failure 2 "$second_video" "$ffmpeg_expected"
  elif [[ $host == native ]]; then
    expect_failure 2 "$second_video" "$full_text"
  else
    expect_failure 2 "$second_video" ""
  fi
  expect_line "0 made, 0 skipped, 0 left for next time, 2 failed; 0 clips left out. 0 clips moved"
  # No partial video under either name; a log of ffmpeg's may stay.
  [[ -z $(left_in_target | grep -v '\.log$' || true) ]] || fail "left in the target: $(left_in_target)"
  [[ -z $(ls -A "$work/moved") ]] || fail "clips moved: $(cd "$work/moved" && find . -type f)"
  [[ $(cd "$night" && find . -name '*.mp4' | sort) == "$clips_before" ]] || fail "the source's clips changed"
done

if [[ $ffmpeg_words == no ]]; then
  case="ffmpeg's join failing in the system's words"
  skip_case "Wine's C runtime gives ffmpeg.exe no ENOSPC for a write that fills the drive"
fi

case="the next night"
rm -f "$drive/out/filler"
merge "$(hostpath "$night")" "$target" --move-merged "$(hostpath "$work/moved")"
expect_code 0
expect_line "2 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out. 6 clips moved"
for video in "$first_video" "$second_video"; do
  [[ -f $drive/out/$video ]] || fail "missing: $video"
done
# 75 pictures a clip; the cut clip keeps some of its own.
[[ $(frames "$drive/out/$second_video") == 225 ]] || fail "$second_video has $(frames "$drive/out/$second_video") pictures"
first_frames=$(frames "$drive/out/$first_video")
((first_frames > 150 && first_frames < 225)) || fail "$first_video has $first_frames pictures"

exit $status

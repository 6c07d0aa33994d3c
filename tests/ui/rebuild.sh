#!/usr/bin/env bash
# A clip cut by a power loss, end to end: a camera's clips made with the
# system's ffmpeg, the last one by an ffmpeg killed while it wrote it (its
# index never written), the real Orvalen.exe driven through its window, the
# real Windows ffmpeg.exe run by the merge script; the video's pictures
# decoded frame by frame against the whole clips' and the finished clip's,
# its sound packets against theirs, and the camera's files checked
# unchanged. With "bframes" the camera's H.264 has 3 B-frames (pyramid):
# the cut data holds the pictures in decoding order, the video shows the
# rebuilt ones in the finished clip's order.
#   rebuild.sh <wine-run.sh> <driver.exe> <work dir> <ffmpeg.exe folder> [bframes]
set -euo pipefail
wine_run=$1 driver=$2 work=$3 ffmpeg_dir=$4 form=${5:-}

if [[ ! -f $ffmpeg_dir/ffmpeg.exe ]]; then
  echo "no ffmpeg.exe in $ffmpeg_dir: build the win64 preset's ffmpeg target" >&2
  exit 1
fi

dir=$work/rebuild${form:+-$form}
rm -rf "$dir"
hour=$dir/Porch/2019Y07M18D12H
mkdir -p "$dir/Out" "$dir/temp" "$dir/finished" "$hour"
# H.264 without B-frames and AAC sound, as cameras write them, each packet
# written out as it is made, as a camera writes to its card; one encoder
# thread, so that the killed writer's bytes are those of the finished clip
# up to where it stopped.
picture=(-f lavfi -i "testsrc2=size=320x240:rate=25")
sound=(-f lavfi -i "sine=frequency=440:sample_rate=16000")
b_frames=(-bf 0)
[[ $form == bframes ]] && b_frames=(-bf 3 -b-pyramid normal)
coding=(-c:v libx264 "${b_frames[@]}" -threads 1 -pix_fmt yuv420p -c:a aac -flush_packets 1 -fflags +bitexact
  -flags +bitexact)
# The clips last as long as each other, as a camera's minutes do: the
# whole clip before the cut one tells how a whole clip is laid out.
ffmpeg -v error -nostdin "${picture[@]}" "${sound[@]}" -t 8 "${coding[@]}" "$hour/00M00S.mp4"
ffmpeg -v error -nostdin "${picture[@]}" "${sound[@]}" -ss 8 -t 8 "${coding[@]}" "$hour/01M00S.mp4"
ffmpeg -v error -nostdin "${picture[@]}" "${sound[@]}" -t 8 "${coding[@]}" "$dir/finished/02M00S.mp4"
# The same clip written in real time and killed after 4 of its 8 seconds.
ffmpeg -v error -nostdin -re "${picture[@]}" "${sound[@]}" -t 8 "${coding[@]}" "$hour/02M00S.mp4" &
writer=$!
sleep 4
kill -KILL "$writer"
wait "$writer" || true

fail() {
  echo "$*" >&2
  status=1
}
status=0
cut=$hour/02M00S.mp4
ffprobe -v error "$cut" >/dev/null 2>&1 && fail "the killed writer left a clip that plays: no cut to rebuild"
before=$(cd "$dir/Porch" && find . -type f -exec sha256sum {} + | sort)

# What the question says of the rebuilt clip's sound: nothing when its whole
# AAC frames (1024 samples at 16 kHz each) after the encoder's priming
# frame, which the edit list hides, last as long as its whole pictures (25
# a second) up to the last one shown, else after how many seconds of them
# it is silent.
sizes_before_cut() { # stream
  ffprobe -v error -select_streams "$1" -show_entries packet=pos,size -of csv=p=0 "$dir/finished/02M00S.mp4" |
    awk -F, -v end="$(stat -c %s "$cut")" 'NF >= 2 && $2 + $1 <= end { n++ } END { print n + 0 }'
}
written_pictures=$(sizes_before_cut v)
written_sound=$(sizes_before_cut a)
# The place of the last whole picture shown, in pictures from the first.
shown_pictures=$(ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 \
  "$dir/finished/02M00S.mp4" | awk -v n="$written_pictures" '
    NR <= n { if (NR == 1 || $1 < first) first = $1; if (NR == 1 || $1 > last) last = $1 }
    END { printf "%d\n", (last - first) * 25 + 1.5 }')
if (((shown_pictures * 640 + 1024 + 1023) / 1024 <= written_sound)); then
  sound_said=" s)"
elif ((written_sound * 1024 / 16000 == 0)); then
  sound_said=" s, sound silent)"
else
  sound_said=" s, sound silent after $((written_sound * 1024 / 16000)) s)"
fi
export ORVALEN_REBUILD_SOUND=$sound_said

build=$(dirname "$(readlink -f "$driver")")
while [[ $build != / && ! -f $build/CMakeCache.txt ]]; do build=$(dirname "$build"); done
prefix=${WINEPREFIX:-$build/wineprefix}
ln -sfn "$dir" "$prefix/dosdevices/s:"

# The video is measured even when the driver failed: it shows what went wrong.
ORVALEN_REBUILD_DIR=$dir ORVALEN_FFMPEG_DIR=$ffmpeg_dir "$wine_run" "$driver" --gtest_filter='Rebuild.*' || status=1

after=$(cd "$dir/Porch" && find . -type f -exec sha256sum {} + | sort)
[[ $after == "$before" ]] || fail "the camera's files changed"

frame_hashes() { ffmpeg -nostdin -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#' | awk -F', *' '{ print $6 }'; }
video=$dir/Out/Porch_2019_07_18_210000.mp4
if [[ ! -f $video ]]; then
  fail "missing: $video"
  exit $status
fi
got=$(frame_hashes "$video")
whole=$({ frame_hashes "$hour/00M00S.mp4"; frame_hashes "$hour/01M00S.mp4"; })
finished=$(frame_hashes "$dir/finished/02M00S.mp4")
got_frames=$(wc -l <<<"$got")
whole_frames=$(wc -l <<<"$whole")
kept=$((got_frames - whole_frames))
# The frames whose bytes the killed writer had written whole: those of the
# finished clip that lie wholly before the end of the cut file.
cut_size=$(stat -c %s "$cut")
written=$(ffprobe -v error -select_streams v -show_entries packet=pos,size -of csv=p=0 "$dir/finished/02M00S.mp4" |
  awk -F, -v end="$cut_size" '$2 + $1 <= end { n++ } END { print n + 0 }')
echo "rebuilt: $kept frames kept of $written written whole before the cut ($cut_size bytes)"
((kept > 0)) || fail "no frame of the cut clip was joined"
((kept == written)) || fail "$kept frames of the cut clip joined, $written were written whole"
if [[ $form == bframes ]]; then
  # Shown in the finished clip's order: after the whole clips' pictures,
  # each rebuilt one is one of the finished clip's, in the order shown
  # (the pictures that the cut took leave their place out).
  [[ $(head -n "$whole_frames" <<<"$got") == "$whole" ]] || fail "$video: its first pictures are not the whole clips'"
  tail -n +"$((whole_frames + 1))" <<<"$got" | awk 'NR == FNR { want[FNR] = $0; n = FNR; next }
    { while (at < n && want[++at] != $0) {}; if (want[at] != $0) bad++ }
    END { exit bad > 0 }' <(echo "$finished") - ||
    fail "$video: the rebuilt pictures are not the finished clip's in the order shown"
else
  want=$({ echo "$whole"; head -n "$kept" <<<"$finished"; })
  [[ $got == "$want" ]] || fail "$video: its pictures are not the whole clips' and the cut clip's first $kept"
fi
streams=$(ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 "$video" | tr '\n' ' ')
[[ $streams == "h264,video aac,audio " ]] || fail "$video: streams $streams, expected h264 pictures and aac sound"
# Sound: after the whole clips' packets, the finished twin's whole AAC
# frames, byte for byte (size and md5 of each packet).
sound_packets() { ffmpeg -nostdin -v error -i "$1" -map 0:a -c copy -f framemd5 - | grep -v '^#' | awk -F', *' '{ print $5, $6 }'; }
before_sound=$({ sound_packets "$hour/00M00S.mp4"; sound_packets "$hour/01M00S.mp4"; } | wc -l)
got_sound=$(sound_packets "$video" | tail -n +"$((before_sound + 1))" | head -n "$written_sound")
want_sound=$(sound_packets "$dir/finished/02M00S.mp4" | head -n "$written_sound")
echo "rebuilt: $(grep -c . <<<"$got_sound") sound packets after the whole clips', $written_sound AAC frames written whole"
[[ $got_sound == "$want_sound" ]] || fail "$video: the rebuilt part's sound packets are not the finished clip's first $written_sound"
errors=$(ffmpeg -nostdin -v error -i "$video" -f null - 2>&1)
[[ -z $errors ]] || fail "$video does not decode cleanly: $errors"
ls -l "$dir/Out"
exit $status

#!/usr/bin/env bash
# Measures what the rebuild of clips cut by a power loss keeps when their
# pictures have B-frames (x264 with 1, 2 and 3, with and without its
# pyramid; x265 with 4 and its open GOP) with AAC, A-law and no sound, and
# when their AAC frames all have one size (VisualOn's voaacenc, GStreamer,
# at 16 kHz and 8 kHz mono, whose clips' "stsz" gives one size and no
# table). For every pair it makes a finished clip and a reference of other
# pictures and sound with the same settings, CUTS-1 truncations of the
# finished clip at random offsets of its data and the clip of its writer
# killed at a random moment, rebuilds each with aac_recovery_probe and
# compares:
#   pictures kept / whole: decoded pictures of the rebuilt clip that are
#     the finished clip's picture of the same time (framemd5: time and md5),
#     against the pictures the cut left whole;
#   AAC frames kept / whole: the finished clip's packets, bit for bit, in
#     their place;
#   sound starts: rebuilt clips whose first sound packet's time is the
#     finished clip's;
#   false: decoded pictures that are no picture of the finished clip at
#     their time.
#   bench/bframes-recovery-measure.sh     (CUTS per pair, default 20)
# Work files go to build/bframes-recovery; the same seed gives the same cuts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${NATIVE_BUILD:-build/rebuild-bench}
cuts=${CUTS:-20}
work=$root/build/bframes-recovery
mkdir -p "$work"
cmake --preset native-bench -B "$build" >/dev/null
cmake --build "$build" -j2 --target aac_recovery_probe >/dev/null
probe=$root/$build/bench/aac_recovery_probe
RANDOM=36

video_args() {
  case $1 in
  x264-b1) echo "-c:v libx264 -threads 1 -g 20 -bf 1" ;;
  x264-b2) echo "-c:v libx264 -threads 1 -g 20 -bf 2 -b-pyramid none" ;;
  x264-b3) echo "-c:v libx264 -threads 1 -g 20 -bf 3 -b-pyramid normal" ;;
  x264-b3flat) echo "-c:v libx264 -threads 1 -g 20 -bf 3 -b-pyramid none" ;;
  x265-b4) echo "-c:v libx265 -x265-params log-level=none:info=0:pools=1:frame-threads=1:bframes=4:keyint=20" ;;
  x264) echo "-c:v libx264 -threads 1 -g 20 -bf 0" ;;
  x265) echo "-c:v libx265 -x265-params log-level=none:info=0:pools=1:frame-threads=1:bframes=0:keyint=20" ;;
  esac
}
# The sound of a clip: ffmpeg's AAC, A-law, none, or VisualOn's of a tone
# (every frame one size) as an ADTS file.
sound_input() { # sound frequency
  case $1 in
  aac | alaw) echo "-f lavfi -i sine=frequency=$2:sample_rate=16000" ;;
  vo16k | vo8k)
    local rate=16000 bitrate=32000
    [ "$1" = vo8k ] && rate=8000 bitrate=16000
    local file=$work/$1-$2.aac
    [ -f "$file" ] || gst-launch-1.0 -q audiotestsrc wave=sine freq="$2" num-buffers=$((rate * 7 / 1024)) ! \
      audio/x-raw,rate=$rate,channels=1 ! voaacenc bitrate=$bitrate ! aacparse ! audio/mpeg,stream-format=adts ! \
      filesink location="$file"
    echo "-i $file"
    ;;
  esac
}
sound_args() {
  case $1 in
  aac) echo "-ac 1 -c:a aac -b:a 32k -f mp4" ;;
  alaw) echo "-ac 1 -ar 8000 -c:a pcm_alaw -f mov -brand mp42" ;;
  vo16k | vo8k) echo "-c:a copy -f mp4" ;;
  none) echo "-f mp4" ;;
  esac
}
# One clip; with `kill_after`, in real time, each packet flushed, the
# writer killed after that many seconds.
make_clip() { # video sound picture frequency out [kill_after]
  # shellcheck disable=SC2046
  local args=(-f lavfi -i "$3=size=160x120:rate=10:d=6" $(sound_input "$2" "$4") $(video_args "$1") -pix_fmt yuv420p
    -t 6 -fflags +bitexact -flags +bitexact -map_metadata -1 $(sound_args "$2"))
  if [ -z "${6:-}" ]; then
    ffmpeg -v error -y "${args[@]}" "$5"
  else
    ffmpeg -v error -y -re "${args[@]}" -flush_packets 1 "$5" &
    local writer=$!
    sleep "$6"
    kill -KILL "$writer"
    wait "$writer" 2>/dev/null || true
  fi
}
# shellcheck source=cut-clip.sh
source "$root/bench/cut-clip.sh"
# "<time> <md5>" of each decoded picture, in the order shown.
pictures() { ffmpeg -v error -i "$1" -map 0:v -fps_mode passthrough -f framemd5 - 2>/dev/null | grep -v '^#' |
  awk -F', *' '{print $3, $6}'; }
# "<size> <md5>" of each sound packet, in order.
packets() { ffmpeg -v error -i "$1" -map 0:a -c copy -f framemd5 - 2>/dev/null | grep -v '^#' | awk -F', *' '{print $5, $6}'; }
ends() { # clip stream: the end of each packet in the file
  ffprobe -v error -select_streams "$2" -show_entries packet=pos,size -of csv=p=0 "$1" | awk -F, 'NF >= 2 {print $2 + $1}'
}
sound_start() { ffprobe -v error -select_streams a -show_entries packet=pts -read_intervals %+#1 -of csv=p=0 "$1"; }

pairs=()
for video in x264-b1 x264-b2 x264-b3 x264-b3flat x265-b4; do
  for sound in aac alaw none; do pairs+=("$video $sound"); done
done
for video in x264 x265 x264-b3; do
  for sound in vo16k vo8k; do pairs+=("$video $sound"); done
done

printf '%-12s %-6s %5s %20s %16s %13s %6s %8s\n' video sound cuts "pictures kept/whole" "AAC kept/whole" \
  "sound starts" false "no plan"
for pair in "${pairs[@]}"; do
  read -r video sound <<<"$pair"
  stem=$work/$video-$sound
  make_clip "$video" "$sound" testsrc 440 "$stem.mp4"
  make_clip "$video" "$sound" smptebars 880 "$stem-ref.mp4"
  pictures "$stem.mp4" >"$stem.v"
  packets "$stem.mp4" >"$stem.a" 2>/dev/null || : >"$stem.a"
  ends "$stem.mp4" v >"$stem.vend"
  ends "$stem.mp4" a >"$stem.aend" 2>/dev/null || : >"$stem.aend"
  start=$([ "$sound" = none ] || sound_start "$stem.mp4")
  read -r data_at data_end < <(mdat_at "$stem.mp4")
  n_cuts=0 p_kept=0 p_whole=0 f_kept=0 f_whole=0 starts=0 with_sound=0 false_pictures=0 no_plan=0
  for ((c = 0; c < cuts; c++)); do
    if ((c < cuts - 1)); then
      at=$((data_at + 8 + (RANDOM * 32768 + RANDOM) % (data_end - data_at - 8)))
      cut_clip "$stem.mp4" "$at" "$stem-cut.mp4"
    else
      make_clip "$video" "$sound" testsrc 440 "$stem-cut.mp4" "$(awk -v r=$RANDOM 'BEGIN { printf "%.2f", 1 + 4 * r / 32768 }')"
      at=$(stat -c %s "$stem-cut.mp4")
      # The killed writer's data is the finished clip's up to the kill.
      cmp -s -n "$at" "$stem-cut.mp4" <(head -c "$at" "$stem.mp4" | python3 -c "
import sys; d = bytearray(sys.stdin.buffer.read()); d[$data_at:$data_at + 4] = b'\0\0\0\0'; sys.stdout.buffer.write(d)" 2>/dev/null) ||
        { echo "$stem: the killed writer's data is not the finished clip's" >&2; continue; }
    fi
    n_cuts=$((n_cuts + 1))
    whole_pictures=$(awk -v cut="$at" '$1 <= cut' "$stem.vend" | wc -l)
    whole_frames=$(awk -v cut="$at" '$1 <= cut' "$stem.aend" | wc -l)
    p_whole=$((p_whole + whole_pictures))
    [[ $sound == alaw || $sound == none ]] || f_whole=$((f_whole + whole_frames))
    if ! "$probe" rebuild "$stem-ref.mp4" "$stem-cut.mp4" "$stem-rebuilt.mp4" >/dev/null; then
      ((whole_pictures == 0)) || no_plan=$((no_plan + 1))
      continue
    fi
    read -r kept bad < <(pictures "$stem-rebuilt.mp4" | awk 'NR == FNR { want[$0] = 1; next }
      { if ($0 in want) kept++; else bad++ } END { print kept + 0, bad + 0 }' "$stem.v" -)
    p_kept=$((p_kept + kept)) false_pictures=$((false_pictures + bad))
    if [[ $sound != none ]]; then
      with_sound=$((with_sound + 1))
      [[ $(sound_start "$stem-rebuilt.mp4") == "$start" ]] && starts=$((starts + 1))
    fi
    if [[ $sound != alaw && $sound != none ]]; then
      kept_frames=$(packets "$stem-rebuilt.mp4" | awk -v whole="$whole_frames" 'NR == FNR { want[FNR] = $0; next }
        FNR <= whole && $0 == want[FNR] { kept++ } END { print kept + 0 }' "$stem.a" -)
      f_kept=$((f_kept + kept_frames))
    fi
  done
  printf '%-12s %-6s %5d %20s %16s %13s %6d %8d\n' "$video" "$sound" "$n_cuts" "$p_kept/$p_whole" "$f_kept/$f_whole" \
    "$starts/$with_sound" "$false_pictures" "$no_plan"
done

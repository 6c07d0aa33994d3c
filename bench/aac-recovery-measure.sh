#!/usr/bin/env bash
# Measures what the rebuild of clips cut by a power loss keeps when their
# sound is AAC, from two encoders: Debian's ffmpeg (its native encoder at
# several settings: both coders, PNS, intensity, M/S and TNS on and off,
# mono and stereo, 8 to 48 kHz, 24 to 192 kb/s) and VisualOn's (GStreamer's
# voaacenc), each with H.264 and H.265 pictures. For every setting it makes
# a finished clip, a reference of other pictures and sound with the same
# settings, truncations of the finished clip at random offsets of its data
# and the clip of its writer killed at a random moment (each a prefix of
# the finished clip's data, its "mdat" size at 0), rebuilds each with
# aac_recovery_probe and compares the rebuilt clip's packets with the
# finished clip's (size and md5 of each packet, ffmpeg -c copy -f framemd5):
#   pictures kept / whole, AAC frames kept / whole, and false packets: a
#   picture or sound packet that is neither a whole one of the finished
#   clip in its place nor (sound) the silent frame after them.
# It also reads every AAC frame of each finished clip and reference with
# the frame reader: frames read / frames in the "stsz" table.
#   bench/aac-recovery-measure.sh     (CUTS truncations per clip, default 4)
# Work files go to build/aac-recovery; the same seed gives the same cuts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${NATIVE_BUILD:-build/rebuild-bench}
cuts=${CUTS:-4}
work=$root/build/aac-recovery
mkdir -p "$work"
cmake --preset native-bench -B "$build" >/dev/null
cmake --build "$build" -j2 --target aac_recovery_probe >/dev/null
probe=$root/$build/bench/aac_recovery_probe
RANDOM=30

# Six seconds of a tone, noise and clicks (short windows), the second
# channel its own mix; `frequency` changes the reference's.
sound_source() { # rate channels frequency
  local expr="0.3*sin(2*PI*$3*t)+0.2*(random(0)-0.5)+0.9*lt(mod(t\,0.3)\,0.004)"
  [ "$2" = 2 ] && expr="$expr|0.2*sin(2*PI*$3*t)+0.15*(random(1)-0.5)+0.5*lt(mod(t\,0.3)\,0.004)"
  echo "aevalsrc=$expr:s=$1:d=6"
}
video_args() {
  case $1 in
  h264) echo "-c:v libx264 -threads 1 -g 10 -bf 0 -pix_fmt yuv420p" ;;
  h265) echo "-c:v libx265 -x265-params log-level=none:info=0:pools=1:frame-threads=1:bframes=0:keyint=10 -pix_fmt yuv420p" ;;
  esac
}
# The sound of one clip as an ADTS stream, from one of the encoders.
encode_sound() { # encoder settings frequency out
  local encoder=$1 frequency=$3 out=$4
  read -r rate channels bitrate options <<<"$2"
  if [ "$encoder" = ffmpeg ]; then
    # shellcheck disable=SC2086
    ffmpeg -v error -y -f lavfi -i "$(sound_source "$rate" "$channels" "$frequency")" -c:a aac -b:a "$bitrate" \
      $options -f adts "$out"
  else
    ffmpeg -v error -y -f lavfi -i "$(sound_source "$rate" "$channels" "$frequency")" -f s16le - |
      gst-launch-1.0 -q fdsrc fd=0 ! rawaudioparse format=pcm pcm-format=s16le sample-rate="$rate" \
        num-channels="$channels" ! voaacenc bitrate="${bitrate%k}000" ! aacparse ! \
        audio/mpeg,stream-format=adts ! filesink location="$out"
  fi
}
# Pictures and the encoded sound into an MP4 clip; with `kill_after`, in
# real time, each packet flushed, the writer killed after that many seconds.
mux() { # coding picture sound out [kill_after]
  # shellcheck disable=SC2046
  local args=(-f lavfi -i "$2=size=160x120:rate=10:d=6" -i "$3" $(video_args "$1") -c:a copy -t 6
    -fflags +bitexact -flags +bitexact -map_metadata -1)
  if [ -z "${5:-}" ]; then
    ffmpeg -v error -y "${args[@]}" -f mp4 "$4"
  else
    ffmpeg -v error -y -re "${args[@]}" -flush_packets 1 -f mp4 "$4" &
    local writer=$!
    sleep "$5"
    kill -KILL "$writer"
    wait "$writer" 2>/dev/null || true
  fi
}
# shellcheck source=cut-clip.sh
source "$root/bench/cut-clip.sh"
# "<position> <size> <md5>" of each packet of a stream, in order: the
# position from ffprobe, the size and md5 from framemd5.
packets() { # clip stream(v|a)
  ffmpeg -v error -i "$1" -map "0:$2" -c copy -f framemd5 - 2>/dev/null | grep -v '^#' |
    awk -F', *' '{print $5, $6}'
}
positions() { # clip stream(v|a)
  ffprobe -v error -select_streams "$2" -show_entries packet=pos,size -of csv=p=0 "$1" | awk -F, 'NF >= 2 {print $2 + $1}'
}

ffmpeg_settings=(
  "8000 1 24k -aac_coder fast -aac_pns 1 -aac_tns 1"
  "16000 1 32k -aac_coder twoloop -aac_pns 0 -aac_tns 0"
  "44100 2 128k -aac_coder twoloop -aac_ms 1 -aac_is 1 -aac_pns 1 -aac_tns 1"
  "48000 2 192k -aac_coder fast -aac_ms 0 -aac_is 0 -aac_pns 0 -aac_tns 1"
  "48000 2 64k -aac_coder twoloop -aac_ms 1 -aac_is 1 -aac_pns 1 -aac_tns 0"
  "16000 2 24k -aac_coder twoloop -aac_ms 0 -aac_is 1 -aac_pns 1 -aac_tns 1"
)
voaacenc_settings=(
  "8000 1 16k"
  "16000 1 32k"
  "44100 2 64k"
  "48000 2 128k"
)

table_read=0 table_total=0
printf '%-9s %-5s %5s %18s %18s %7s %8s\n' encoder video cuts "pictures kept/whole" "AAC kept/whole" false "no plan"
for encoder in ffmpeg voaacenc; do
  for coding in h264 h265; do
    n_cuts=0 pictures_kept=0 pictures_whole=0 frames_kept=0 frames_whole=0 false_packets=0 no_plan=0
    if [ "$encoder" = ffmpeg ]; then settings=("${ffmpeg_settings[@]}"); else settings=("${voaacenc_settings[@]}"); fi
    for index in "${!settings[@]}"; do
      stem=$work/$encoder-$coding-$index
      encode_sound "$encoder" "${settings[$index]}" 440 "$stem-sound.aac"
      encode_sound "$encoder" "${settings[$index]}" 880 "$stem-ref-sound.aac"
      mux "$coding" testsrc "$stem-sound.aac" "$stem.mp4"
      mux "$coding" smptebars "$stem-ref-sound.aac" "$stem-ref.mp4"
      read -r ok total _ < <("$probe" frames "$stem.mp4")
      table_read=$((table_read + ok)) table_total=$((table_total + total))
      read -r ok total _ < <("$probe" frames "$stem-ref.mp4")
      table_read=$((table_read + ok)) table_total=$((table_total + total))
      packets "$stem.mp4" v >"$stem.v"
      packets "$stem.mp4" a >"$stem.a"
      positions "$stem.mp4" v >"$stem.vend"
      positions "$stem.mp4" a >"$stem.aend"
      read -r data_at data_end < <(mdat_at "$stem.mp4")
      # The truncations, then the killed writer.
      for ((c = 0; c <= cuts; c++)); do
        if ((c < cuts)); then
          at=$((data_at + 8 + (RANDOM * 32768 + RANDOM) % (data_end - data_at - 8)))
          cut_clip "$stem.mp4" "$at" "$stem-cut.mp4"
        else
          mux "$coding" testsrc "$stem-sound.aac" "$stem-cut.mp4" "$(awk -v r=$RANDOM 'BEGIN { printf "%.2f", 1 + 4 * r / 32768 }')"
          at=$(stat -c %s "$stem-cut.mp4")
          # The killed writer's data is the finished clip's up to the kill.
          cmp -s -n "$at" "$stem-cut.mp4" <(head -c "$at" "$stem.mp4" | python3 -c "
import sys; d = bytearray(sys.stdin.buffer.read()); d[$data_at:$data_at + 4] = b'\0\0\0\0'; sys.stdout.buffer.write(d)" 2>/dev/null) ||
            { echo "$stem: the killed writer's data is not the finished clip's" >&2; continue; }
        fi
        n_cuts=$((n_cuts + 1))
        whole_pictures=$(awk -v cut="$at" '$1 <= cut' "$stem.vend" | wc -l)
        whole_frames=$(awk -v cut="$at" '$1 <= cut' "$stem.aend" | wc -l)
        pictures_whole=$((pictures_whole + whole_pictures)) frames_whole=$((frames_whole + whole_frames))
        if ! "$probe" rebuild "$stem-ref.mp4" "$stem-cut.mp4" "$stem-rebuilt.mp4" >/dev/null; then
          ((whole_pictures == 0)) || no_plan=$((no_plan + 1))
          continue
        fi
        read -r kept_pictures false_pictures < <(packets "$stem-rebuilt.mp4" v | awk -v whole="$whole_pictures" '
          NR == FNR { want[FNR] = $0; next }
          { if (FNR <= whole && $0 == want[FNR]) kept++; else bad++ }
          END { print kept + 0, bad + 0 }' "$stem.v" -)
        # Sound: the whole frames in their place, then silent frames (all
        # alike, of a few bytes) up to the pictures' end.
        read -r kept_frames false_frames < <(packets "$stem-rebuilt.mp4" a | awk -v whole="$whole_frames" '
          NR == FNR { want[FNR] = $0; next }
          { if (FNR <= whole && $0 == want[FNR]) kept++
            else if (FNR > whole && $1 <= 8 && (silent == "" || silent == $0)) silent = $0
            else bad++ }
          END { print kept + 0, bad + 0 }' "$stem.a" -)
        pictures_kept=$((pictures_kept + kept_pictures)) frames_kept=$((frames_kept + kept_frames))
        false_packets=$((false_packets + false_pictures + false_frames))
      done
    done
    printf '%-9s %-5s %5d %18s %18s %7d %8d\n' "$encoder" "$coding" "$n_cuts" "$pictures_kept/$pictures_whole" \
      "$frames_kept/$frames_whole" "$false_packets" "$no_plan"
  done
done
echo "AAC frames read by the frame reader / frames in the finished clips' and references' stsz: $table_read/$table_total"

#!/usr/bin/env bash
# The table of sound that is converted (src/planning/Mp4SoundCopy.cpp)
# against the ffmpeg.exe that the zip carries: for every sample entry in the
# table, a clip made by Debian's ffmpeg with that entry is refused by the
# stream copy into MP4 and joined by the converting command, pictures copied
# and sound in AAC at the bit rate the planner gives that clip's sound
# (src/planning/Mp4SoundCopy.cpp), which the encoder takes as it is, without
# clamping it; a clip with AAC sound is copied.
#   check_sound_formats.sh <wine-run.sh> <ffmpeg.exe> <work folder>
set -euo pipefail
wine_run=$1 ffmpeg_exe=$2 work=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work" && mkdir -p "$work"
cd "$work"

status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# The sample entries as the table spells them: {'a', 'l', 'a', 'w'}.
table=$(sed -n '/kRefusedSound{{/,/}};/p' "$root/src/planning/Mp4SoundCopy.cpp" |
  grep -o "{'.', '.', '.', '.'}" | sed "s/[{}']//g; s/, //g")
[[ -n $table ]] || fail "no entries read from Mp4SoundCopy.cpp"

# How Debian's ffmpeg writes each entry into a MOV-style file named .mp4.
declare -A recipe=(
  [alaw]="-c:a pcm_alaw" [ulaw]="-c:a pcm_mulaw" [sowt]="-c:a pcm_s16le" [twos]="-c:a pcm_s16be"
  [lpcm]="-c:a pcm_s24le -ar 96000" [in24]="-c:a pcm_s24be" [in32]="-c:a pcm_s32be" [fl32]="-c:a pcm_f32be"
  [fl64]="-c:a pcm_f64be" ["raw "]="-c:a pcm_u8"
)
# The clips' sound is mono at 8 kHz, as G.711 cameras record it, where the
# encoder can give no more than 48 kbit/s; "lpcm", at 96 kHz, is written in
# a QuickTime version 2 entry, which states no rate where the planner reads
# it. For both the planner asks for 32 kbit/s.
convert=(-c:v copy -c:a aac -aac_coder fast -b:a 32k -af aresample=async=1:min_hard_comp=0.01)

sound_entry() {
  python3 - "$1" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
at = data.rfind(b"stsd")
print(data[at + 16:at + 20].decode("latin-1"))
EOF
}
join() { "$wine_run" "$ffmpeg_exe" </dev/null -nostdin -y -v warning -f concat -safe 0 -i list.txt "$@"; }

mapfile -t entries <<<"$table"
for entry in "${entries[@]}"; do
  name=${entry// /_}
  if [[ -z ${recipe[$entry]+set} ]]; then
    fail "\"$entry\" is in the table, but this check does not know how to make it"
    continue
  fi
  # shellcheck disable=SC2086 # the codec options are words
  ffmpeg -nostdin -v error -f lavfi -i testsrc=duration=1:size=160x120:rate=25 -f lavfi -i sine=duration=1:sample_rate=8000 \
    -c:v libx264 -pix_fmt yuv420p ${recipe[$entry]} -shortest -f mov -brand mp42 "$name.mp4"
  written=$(sound_entry "$name.mp4")
  [[ $written == "$entry" ]] || fail "Debian's ffmpeg wrote \"$written\", not \"$entry\""
  printf "file '%s'\nfile '%s'\n" "$name.mp4" "$name.mp4" >list.txt
  if join -c copy "copied-$name.mp4" 2>"copied-$name.log"; then
    fail "\"$entry\": the stream copy into MP4 was not refused: it need not be converted"
  else
    grep -q "Could not find tag for codec" "copied-$name.log" ||
      fail "\"$entry\": the stream copy failed otherwise: $(head -c 300 "copied-$name.log")"
  fi
  if join "${convert[@]}" "converted-$name.mp4" 2>"converted-$name.log"; then
    streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "converted-$name.mp4" | tr '\n' ' ')
    [[ $streams == "h264 aac " ]] || fail "\"$entry\": converted into $streams, expected h264 and aac"
    ! grep -q "clamping" "converted-$name.log" || fail "\"$entry\": $(grep -m1 clamping "converted-$name.log")"
  else
    fail "\"$entry\": the conversion failed: $(head -c 300 "converted-$name.log")"
  fi
  echo "\"$entry\": checked"
done

# AAC sound, as most cameras record it, is copied.
ffmpeg -nostdin -v error -f lavfi -i testsrc=duration=1:size=160x120:rate=25 -f lavfi -i sine=duration=1 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest aac.mp4
printf "file 'aac.mp4'\nfile 'aac.mp4'\n" >list.txt
join -c copy copied-aac.mp4 2>copied-aac.log || fail "AAC sound was not copied: $(head -c 300 copied-aac.log)"
exit $status

#!/usr/bin/env bash
# OrvalenMerge.exe under Wine and orvalen-merge natively on one tree of
# real clips: the same videos (names), made from the same clip lists (each
# list's entries with the host's path spelling mapped), with the same frame
# counts, and the same lines (but the times they took and the paths'
# spelling). Each program runs through the seam that keeps the lists it
# hands to ffmpeg.
#   console_both_hosts.sh <wine-run.sh> <OrvalenMerge.exe> <ffmpeg.exe> <ffmpeg-seams.exe> \
#                         <orvalen-merge> <ffmpeg-seams.sh> <work dir>
# Skips (status 77, logged to ORVALEN_SKIP_LOG) when orvalen-merge has not
# been built (the native preset builds it).
set -euo pipefail
wine_run=$1 merge_exe=$2 ffmpeg_exe=$3 seams_exe=$4 linux_merge=$5 seams_sh=$6 work=$7

if [[ ! -x $linux_merge ]]; then
  echo "skipped: $linux_merge is not built"
  [[ -n ${ORVALEN_SKIP_LOG:-} ]] &&
    printf 'console_both_hosts\tconsole_both_hosts\torvalen-merge is not built (native preset)\n' >>"$ORVALEN_SKIP_LOG"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/program" "$work/temp" "$work/out-wine" "$work/out-linux" "$work/lists-wine" "$work/lists-linux"
cp "$merge_exe" "$work/program/OrvalenMerge.exe"
cp "$ffmpeg_exe" "$work/program/ffmpeg.exe"
cp "$seams_exe" "$work/program/ffmpeg-seams.exe"
win() { local path=$1; echo "Z:${path//\//\\}"; }
if [[ -z ${ORVALEN_BUILD_DIR:-} ]]; then
  ORVALEN_BUILD_DIR=$(dirname "$(readlink -f "$merge_exe")")
  while [[ $ORVALEN_BUILD_DIR != / && ! -f $ORVALEN_BUILD_DIR/CMakeCache.txt ]]; do
    ORVALEN_BUILD_DIR=$(dirname "$ORVALEN_BUILD_DIR")
  done
fi
export ORVALEN_BUILD_DIR

# Two cameras, one with a space, an apostrophe and a letter outside ASCII in
# its name; runs split by a gap; an empty clip left out; clips of 3 s.
clip=$work/clip.mp4
ffmpeg -v error -f lavfi -i testsrc=duration=3:size=160x120:rate=10 -f lavfi -i sine=duration=3 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$clip"
tree=$work/tree
back="Back yard's Café"
for name in Porch/2019Y07M18D08H/58M00S Porch/2019Y07M18D08H/59M00S Porch/2019Y07M18D09H/00M00S \
            Porch/2019Y07M18D09H/10M00S Porch/2019Y07M18D09H/11M00S \
            "$back/2019Y07M18D08H/58M00S" "$back/2019Y07M18D08H/59M00S" "$back/2019Y07M18D09H/30M00S"; do
  mkdir -p "$(dirname "$tree/$name")"
  cp "$clip" "$tree/$name.mp4"
done
: >"$tree/Porch/2019Y07M18D09H/12M00S.mp4"
find "$tree" -name '*.mp4' -exec touch -d '2 hours ago' {} +

status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

set +e
wine_out=$(LANG=C.UTF-8 TEMP=$(win "$work/temp") TMP=$(win "$work/temp") ORVALEN_KEEP_LISTS=$(win "$work/lists-wine") \
  ORVALEN_REAL_FFMPEG=$(win "$work/program/ffmpeg.exe") \
  "$wine_run" "$work/program/OrvalenMerge.exe" "$(win "$tree")" "$(win "$work/out-wine")" --longest 1h \
  --ffmpeg "$(win "$work/program/ffmpeg-seams.exe")" --join ffmpeg 2>&1 | tr -d '\r')
wine_code=$?
linux_out=$(TMPDIR=$work/temp ORVALEN_KEEP_LISTS=$work/lists-linux ORVALEN_REAL_FFMPEG=$(command -v ffmpeg) \
  "$linux_merge" "$tree" "$work/out-linux" --longest 1h --ffmpeg "$seams_sh" --join ffmpeg 2>&1)
linux_code=$?
set -e
printf '%s\n' "$wine_out" | sed 's/^/  [wine] /'
printf '%s\n' "$linux_out" | sed 's/^/  [linux] /'
[[ $wine_code == 0 && $linux_code == 0 ]] || fail "exit statuses $wine_code (Wine) and $linux_code (Linux)"

# The lines, with the tree's path spelled as Linux spells it and the times
# the joins took left out.
# Wine's own notes to the terminal are no line of the program.
same_lines() { grep -v '^wine: ' | sed -e "s#$(win "$tree" | sed 's/\\/\\\\/g')#$tree#g" -e 's#\\#/#g' -e 's/made in [0-9.]* s/made/'; }
[[ $(same_lines <<<"$wine_out") == "$(same_lines <<<"$linux_out")" ]] ||
  fail "the lines differ: $(diff <(same_lines <<<"$wine_out") <(same_lines <<<"$linux_out") || true)"
grep -q "left out: $tree/Porch/2019Y07M18D09H/12M00S.mp4 (empty)" <<<"$linux_out" || fail "no line for the empty clip"

# The videos.
wine_videos=$(ls "$work/out-wine") linux_videos=$(ls "$work/out-linux")
[[ $(wc -l <<<"$linux_videos") -ge 4 ]] || fail "too few videos: $linux_videos"
[[ $wine_videos == "$linux_videos" ]] || fail "other videos: Wine $wine_videos, Linux $linux_videos"

# The lists: the same clips in the same order, each list under the same
# name in its own run.
wine_lists=$(ls "$work/lists-wine") linux_lists=$(ls "$work/lists-linux")
[[ -n $linux_lists && $wine_lists == "$linux_lists" ]] || fail "other lists: Wine $wine_lists, Linux $linux_lists"
# A Windows list with the tree's path and the separators as Linux spells
# them; the quoted apostrophes ('\'') stay as they are.
linux_spelling() {
  tr -d '\r' | sed -e "s#$(win "$tree" | sed 's/\\/\\\\/g')#$tree#g" -e "s/'\\\\''/\x01/g" -e 's#\\#/#g' \
    -e "s/\x01/'\\\\''/g"
}
while IFS= read -r list; do
  [[ $(linux_spelling <"$work/lists-wine/$list") == "$(cat "$work/lists-linux/$list")" ]] || fail "$list differs"
done <<<"$linux_lists"

# Frame counts.
frames() { ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 "$1"; }
while IFS= read -r video; do
  [[ -n $video ]] || continue
  wine_frames=$(frames "$work/out-wine/$video") linux_frames=$(frames "$work/out-linux/$video")
  [[ $wine_frames == "$linux_frames" && $linux_frames -gt 0 ]] ||
    fail "$video: $wine_frames frames (Wine), $linux_frames (Linux)"
done <<<"$linux_videos"

exit $status

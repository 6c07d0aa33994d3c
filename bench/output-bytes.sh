#!/usr/bin/env bash
# What a build writes, as a list of files and their SHA-256 sums, so that
# two builds (before and after a change that should change no output) can
# be compared byte for byte:
# - the console's end-to-end trees, own join and --join ffmpeg (the videos,
#   lists and scripts that tests/join/join_end_to_end.sh and
#   tests/console/console_end_to_end.sh leave in their work folders);
# - the recovery's fixtures rebuilt: each tests/recovery/clips/*-killed.mp4
#   from its *-ref.mp4, and each finished clip cut at a third, two thirds
#   and the end of its data, by rebuild_bench.
#   bench/output-bytes.sh <build dir> <out dir>   (its orvalen-merge and rebuild_bench)
# The sums go to <out dir>/sums.txt; compare two with diff. The lists and
# the console's lines name the paths of the trees: give both builds the
# same <out dir>, moving the first one's away before the second runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)
merge=$build/src/console/orvalen-merge
rebuild=$build/bench/rebuild_bench

"$root/tests/join/join_end_to_end.sh" native "$merge" "$root/tests/console/ffmpeg_seams.sh" "$out/join" \
  >"$out/join.log" 2>&1 || echo "join_end_to_end failed (see $out/join.log)"
"$root/tests/console/console_end_to_end.sh" native "$merge" "$(command -v ffmpeg)" \
  "$root/tests/console/ffmpeg_seams.sh" "$out/console" >"$out/console.log" 2>&1 ||
  echo "console_end_to_end failed (see $out/console.log)"
mkdir -p "$out/rebuilt"
for cut in "$root"/tests/recovery/clips/*-killed.mp4; do
  name=$(basename "$cut" -killed.mp4)
  "$rebuild" "$root/tests/recovery/clips/$name-ref.mp4" "$cut" "$out/rebuilt/$name.mp4" 1 >/dev/null 2>&1 ||
    echo "$name: no rebuild" >>"$out/rebuilt/refused.txt"
done
# And each finished clip cut at a third, two thirds and the end of its data.
source "$root/bench/cut-clip.sh"
mkdir -p "$out/cuts"
for reference in "$root"/tests/recovery/clips/*-ref.mp4; do
  name=$(basename "$reference" -ref.mp4)
  read -r start end < <(mdat_at "$root/tests/recovery/clips/$name.mp4")
  for part in 1 2 3; do
    cut=$out/cuts/$name-$part-of-3.mp4
    cut_clip "$root/tests/recovery/clips/$name.mp4" $((start + 8 + (end - start - 8) * part / 3)) "$cut"
    "$rebuild" "$reference" "$cut" "$out/rebuilt/$name-$part-of-3.mp4" 1 >/dev/null 2>&1 ||
      echo "$name-$part-of-3: no rebuild" >>"$out/rebuilt/refused.txt"
  done
done
# The program and the run folders hold nothing written for the user; the
# logs and the console's lines (*.out) name how long each video took.
(cd "$out" && find join console rebuilt -type f ! -path '*/program/*' ! -path '*/temp/*' ! -name '*.log' \
  ! -name '*.out' -print0 | sort -z | xargs -0 sha256sum) >"$out/sums.txt"
wc -l <"$out/sums.txt"

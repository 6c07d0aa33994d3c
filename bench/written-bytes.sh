#!/usr/bin/env bash
# The bytes the program writes, from the source tree it stands in, to
# compare two trees byte for byte (a change that should change no output):
# - the videos of the console's end-to-end trees and of the join's
#   (tests/console/console_end_to_end.sh, tests/join/join_end_to_end.sh,
#   natively), kept with the clips they were made from;
# - the rebuilt clips of the recovery's fixtures (tests/recovery/clips):
#   each killed writer's clip, and each finished clip cut at a third, two
#   thirds and the end of its data, rebuilt against its reference by
#   rebuild_bench.
# Writes OUT/sums, one "sha256  path" line for every MP4 file made, the
# clips the end-to-end tests made among them (the encoder's output must
# match for the videos to be compared), sorted by path.
#   bench/written-bytes.sh OUT
#   diff OUT-before/sums OUT-after/sums
# BUILD (default build/written-bytes) and BENCH_BUILD (default
# build/written-bytes-bench) are the build folders it makes in the tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
cd "$root"
build=${BUILD:-build/written-bytes}
bench_build=${BENCH_BUILD:-build/written-bytes-bench}

cmake --preset native -B "$build" >/dev/null
cmake --build "$build" -j8 --target orvalen-merge >/dev/null
cmake --preset native-bench -B "$bench_build" >/dev/null
cmake --build "$bench_build" -j8 --target rebuild_bench >/dev/null

rm -rf "$out"
mkdir -p "$out/rebuilt"
tests/console/console_end_to_end.sh native "$build/src/console/orvalen-merge" "$(command -v ffmpeg)" \
  tests/console/ffmpeg_seams.sh "$out/console" >"$out/console.log" 2>&1 || echo "console_end_to_end.sh failed"
tests/join/join_end_to_end.sh native "$build/src/console/orvalen-merge" tests/console/ffmpeg_seams.sh \
  "$out/join" >"$out/join.log" 2>&1 || echo "join_end_to_end.sh failed"

source bench/cut-clip.sh
clips=tests/recovery/clips
for ref in "$clips"/*-ref.mp4; do
  pair=$(basename "$ref" -ref.mp4)
  cuts=("$clips/$pair-killed.mp4")
  read -r start end < <(mdat_at "$clips/$pair.mp4")
  for part in 1 2 3; do
    cut_clip "$clips/$pair.mp4" $((start + 8 + (end - start - 8) * part / 3)) "$out/rebuilt/$pair-cut$part.mp4"
    cuts+=("$out/rebuilt/$pair-cut$part.mp4")
  done
  for cut in "${cuts[@]}"; do
    "$bench_build/bench/rebuild_bench" "$ref" "$cut" "$out/rebuilt/$(basename "$cut" .mp4)-rebuilt.mp4" 0 \
      >/dev/null 2>&1 || echo "no rebuild of $cut"
  done
done

# The lists and logs hold the work folder's path and times; the videos none.
(cd "$out" && find . -type f -name '*.mp4' -print0 | sort -z |
  xargs -0 sha256sum) >"$out/sums"
echo "$(wc -l <"$out/sums") files in $out/sums"

#!/usr/bin/env bash
# Makes a day's video (1,440 one-minute clips at 10 pictures a second,
# joined by ffmpeg as orvalen-merge joins them) and runs merged_moves_bench
# on it natively: verifying the video against reading its moov box once
# (goal: at most 1.2x), and moving a day's clips (goal: at most a second).
#   bench/merged-moves-bench.sh [build dir, default build/native-bench]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/native-bench}
work=$build/merged-moves-bench
mkdir -p "$work"
if [[ ! -f $work/day.mp4 ]]; then
  ffmpeg -v error -y -f lavfi -i testsrc=duration=60:size=160x120:rate=10 -f lavfi -i sine=duration=60 \
    -c:v libx264 -bf 0 -pix_fmt yuv420p -c:a aac -shortest "$work/minute.mp4"
  for ((i = 0; i < 1440; i++)); do echo "file 'minute.mp4'"; done >"$work/day.txt"
  ffmpeg -v error -y -f concat -safe 0 -i "$work/day.txt" -c copy "$work/day.mp4"
fi
ls -l "$work/day.mp4"
"$build/bench/merged_moves_bench" "$work/day.mp4" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#!/usr/bin/env bash
# Two short real clips for the command-interpreter tests, and a Russian
# locale for the run whose console code page is 866.
set -euo pipefail
dir=$1
mkdir -p "$dir/locale"
for clip in a b; do
  [[ -f $dir/$clip.mp4 ]] && continue
  ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=160x120:rate=25 -f lavfi -i sine=duration=1 \
    -c:v libx264 -c:a aac -shortest "$dir/$clip.mp4"
done
[[ -d $dir/locale/ru_RU.UTF-8 ]] || localedef -i ru_RU -f UTF-8 "$dir/locale/ru_RU.UTF-8"

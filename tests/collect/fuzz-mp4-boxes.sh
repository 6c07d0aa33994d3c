#!/usr/bin/env bash
# Fuzzes the box walk with libFuzzer under ASan and UBSan, starting from
# ffmpeg's clips in clips/:
#   tests/collect/fuzz-mp4-boxes.sh [seconds]     (default 60)
# Needs clang and libclang-rt-dev (Debian 12: clang 14). The build, the
# corpus it grows and any failing input stay in build/fuzz-mp4-boxes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$root/build/fuzz-mp4-boxes
seconds=${1:-60}
command -v clang++ >/dev/null || { echo "fuzz-mp4-boxes: needs clang and libclang-rt-14-dev" >&2; exit 1; }
mkdir -p "$out/corpus"
cp "$here"/clips/*.mp4 "$out/corpus/"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I "$root/src/collect" "$here/Mp4BoxesFuzz.cpp" "$root/src/collect/Mp4Boxes.cpp" -o "$out/mp4_boxes_fuzz"
"$out/mp4_boxes_fuzz" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$out/" "$out/corpus"

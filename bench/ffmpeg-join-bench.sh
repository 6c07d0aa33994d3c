#!/usr/bin/env bash
# The release's ffmpeg.exe against the 4.1 build from the npm registry:
# joining 60 one-minute clips by stream copy under Wine, as the merge script
# does, timed with hyperfine; and the size of the release zip.
#   bench/ffmpeg-join-bench.sh [build folder (build/win64)] [runs (5)]
# Needs a win64 build with its release zip (cmake --build --preset win64
# --target release-zip) and scripts/setup.sh's build/tools/ffmpeg.exe.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/win64}" && pwd)
runs=${2:-5}
built=$build/ffmpeg/ffmpeg.exe
old=$root/build/tools/ffmpeg.exe
work=$build/bench/ffmpeg-join
for f in "$built" "$old"; do [[ -f $f ]] || { echo "missing $f" >&2; exit 1; }; done

# One one-minute clip as a camera records it (H.264 and AAC, 1280x720 at
# 15 frames a second), copied 60 times: stream copy reads every byte of every
# clip whatever the pictures are.
mkdir -p "$work/clips"
clip=$work/clip.mp4
if [[ ! -f $clip ]]; then
  ffmpeg -v error -f lavfi -i testsrc2=duration=60:size=1280x720:rate=15 -f lavfi -i sine=duration=60 \
    -c:v libx264 -preset veryfast -b:v 1M -pix_fmt yuv420p -c:a aac -shortest "$clip"
fi
: >"$work/list.txt"
for ((i = 0; i < 60; ++i)); do
  name=$(printf '%02dM00S.mp4' "$i")
  [[ -f $work/clips/$name ]] || cp "$clip" "$work/clips/$name"
  printf "file 'clips/%s'\n" "$name" >>"$work/list.txt"
done

source "$root/scripts/wine-env.sh" "$build"
cd "$work"
join() { echo "wine '$1' -nostdin -y -v error -f concat -safe 0 -i list.txt -c copy out.mp4"; }
# Each run starts with nothing left to write back (the copied clips, the last
# run's video), so that neither build pays for the other's writes.
sync
hyperfine -N --warmup 1 --runs "$runs" --prepare sync --export-json "$work/hyperfine.json" \
  -n "built 5.1 ffmpeg.exe" "$(join "$built")" -n "4.1 ffmpeg.exe" "$(join "$old")"

python3 - "$work/hyperfine.json" <<'EOF'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
new, old = r["built 5.1 ffmpeg.exe"], r["4.1 ffmpeg.exe"]
print(f"join of 60 one-minute clips: built {new['mean']:.2f} s ± {new['stddev']:.2f}, "
      f"4.1 {old['mean']:.2f} s ± {old['stddev']:.2f}, ratio built/4.1 = {new['mean'] / old['mean']:.3f}")
EOF
echo "joined video: $(stat -c %s "$work/out.mp4") bytes, clips: $(du -cb "$work"/clips/*.mp4 | tail -n1 | cut -f1) bytes"
for zip in "$build"/Orvalen-*.zip; do
  echo "$(basename "$zip"): $(stat -c %s "$zip") bytes ($(awk -v s="$(stat -c %s "$zip")" 'BEGIN { printf "%.2f", s / 1048576 }') MiB); ffmpeg.exe $(stat -c %s "$built") bytes"
done

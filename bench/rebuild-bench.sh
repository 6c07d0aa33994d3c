#!/usr/bin/env bash
# Measures the rebuild of a one-minute clip of 2 Mbit/s cut by a power loss
# (PlanRebuild and WriteRebuiltClip writing the rebuilt clip as it streams) against
# reading the cut clip once, in the same process:
#   natively, rebuild_bench;
#   under Wine, rebuild_bench.exe;
# for H.264 with AAC sound (the sound chunks passed over by the search for
# the next picture chunk), with A-law sound (copied), and with AAC and 3
# B-frames (pyramid; "bframes": the order counts read from every slice).
# The clips, made
# once with Debian's ffmpeg (1280x720, 25 frames a second, no B-frames, a
# key frame every 2 s; a reference of other pictures), are kept in the
# build folder; the cut clip is the finished clip's first 95 %, its mdat
# box's size at 0. Each line is the fastest of RUNS (default 5) runs.
#   bench/rebuild-bench.sh            (builds what it needs first)
# PARTS (default "native wine") chooses what is measured.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
native_build=${NATIVE_BUILD:-build/rebuild-bench}
win_build=${WIN_BUILD:-build/rebuild-win64}
runs=${RUNS:-5}
parts=${PARTS:-native wine}

cmake --preset native-bench -B "$native_build" >/dev/null
cmake --build "$native_build" -j2 --target rebuild_bench >/dev/null
if [[ " $parts " == *" wine "* ]]; then
  cmake --preset win64 -B "$win_build" -DORVALEN_BUILD_BENCHMARKS=ON -DORVALEN_BUILD_TESTS=OFF >/dev/null
  cmake --build "$win_build" -j2 --target rebuild_bench >/dev/null
fi
clips=$root/$native_build/rebuild-clips
mkdir -p "$clips"

make_clip() { # sound picture frequency file
  local sound_args=(-c:a aac -b:a 64k -f mp4) b_frames=(-bf 0)
  [ "$1" = alaw ] && sound_args=(-c:a pcm_alaw -f mov -brand mp42)
  [ "$1" = bframes ] && b_frames=(-bf 3 -b-pyramid normal)
  ffmpeg -v error -y -f lavfi -i "$2=size=1280x720:rate=25" -f lavfi -i "sine=frequency=$3:sample_rate=8000" \
    -t 60 -c:v libx264 -preset veryfast "${b_frames[@]}" -g 50 -b:v 2M -maxrate 2M -bufsize 4M -pix_fmt yuv420p -ac 1 \
    "${sound_args[@]}" "$4"
}
for sound in aac alaw bframes; do
  if [ ! -f "$clips/$sound-cut.mp4" ]; then
    make_clip "$sound" testsrc2 440 "$clips/$sound.mp4"
    make_clip "$sound" smptebars 880 "$clips/$sound-ref.mp4"
    python3 - "$clips/$sound.mp4" "$clips/$sound-cut.mp4" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
offset = 0
while True:
    size, kind = struct.unpack('>I4s', data[offset:offset + 8])
    if kind == b'mdat':
        break
    offset += size
cut = bytearray(data[:offset + (size * 95) // 100])
cut[offset:offset + 4] = b'\0\0\0\0'
open(sys.argv[2], 'wb').write(cut)
PY
  fi
done

header() {
  echo "== $1 (fastest of $runs runs; ratio = rebuild / reading the cut clip once)"
  printf '%-8s %9s %7s %9s %9s %7s %9s %9s %7s %12s\n' sound MB frames read_s rebuild_s ratio read_cpu rebuild_cpu \
    cpu_rat +reads_s
}
row() {
  awk -v sound="$1" '{printf "%-8s %9.1f %7s %9s %9s %7s %9s %9s %7s %12s\n", sound, $1 / 1e6, $2, $3, $4, $5, $6,
    $7, $8, $9}'
}
measure_native() {
  # The floor depends on the heap: reading the 14.5 MB clip into pages the
  # allocator maps afresh costs about twice as much as into pages it
  # reuses, and which one happens depends on the order of earlier frees.
  # A fixed mmap threshold gives every large string fresh pages, as a
  # process that reads one clip gets them; the default lets glibc reuse.
  local heap
  for heap in fresh reused; do
    header "native: rebuild_bench, $heap pages"
    for sound in aac alaw bframes; do
      if [ "$heap" = fresh ]; then
        GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072 "$root/$native_build/bench/rebuild_bench" \
          "$clips/$sound-ref.mp4" "$clips/$sound-cut.mp4" "$clips/$sound-rebuilt.mp4" "$runs" | row "$sound"
      else
        "$root/$native_build/bench/rebuild_bench" "$clips/$sound-ref.mp4" "$clips/$sound-cut.mp4" \
          "$clips/$sound-rebuilt.mp4" "$runs" | row "$sound"
      fi
    done
  done
}
measure_wine() {
  header "Wine: rebuild_bench.exe"
  source scripts/wine-env.sh "$win_build"
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  local wclips="Z:${clips//\//\\}"
  for sound in aac alaw bframes; do
    wine "$root/$win_build/bench/rebuild_bench.exe" "$wclips\\$sound-ref.mp4" "$wclips\\$sound-cut.mp4" \
      "$wclips\\$sound-rebuilt.mp4" "$runs" 2>/dev/null | tr -d '\r' | row "$sound"
  done
}
for part in $parts; do
  case $part in
    native) measure_native ;;
    # In a subshell: wine-env.sh sets its own exit trap, which stops Wine.
    wine) (measure_wine) ;;
  esac
done

#!/usr/bin/env bash
# Counts how often orvalen-merge reads each clip's moov box in one Run: a
# camera's hour of clips (H.264 and AAC, the moov box at the end, as cameras
# write them), joined by the program itself with --move-merged, under
# strace. A read counts for a clip when it is a read of that clip's file
# that touches its moov box (the clips' data, copied into the video, is not
# counted); the opens of each clip are counted too. Printed per clip (the
# least, the median and the most over the clips), and for the video's own
# index read before its clips move.
#   bench/moov-reads.sh [orvalen-merge ...]
# With no program, the native build's (built first); with several, each is
# measured on the same tree, one after the other (a build of another commit
# against this one). CLIPS (default 30) chooses how many clips.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
clips=${CLIPS:-30}
command -v strace >/dev/null || { echo "strace is missing: scripts/setup.sh installs it" >&2; exit 1; }
programs=("$@")
if ((${#programs[@]} == 0)); then
  cmake --preset native >/dev/null
  cmake --build --preset native -j8 --target orvalen-merge >/dev/null
  programs=("$root/build/native/src/console/orvalen-merge")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -f lavfi -i testsrc=duration=3:size=160x120:rate=10 -f lavfi -i sine=duration=3 \
  -c:v libx264 -bf 0 -pix_fmt yuv420p -c:a aac -shortest -fflags +bitexact "$work/clip.mp4"

for program in "${programs[@]}"; do
  rm -rf "$work/Porch" "$work/out" "$work/moved" "$work/tmp"
  mkdir -p "$work/Porch/2019Y07M18D08H" "$work/out" "$work/moved" "$work/tmp"
  for ((i = 0; i < clips; i++)); do
    cp "$work/clip.mp4" "$work/Porch/2019Y07M18D08H/$(printf '%02d' "$i")M00S.mp4"
  done
  find "$work/Porch" -name '*.mp4' -exec touch -d '2 hours ago' {} +
  TMPDIR=$work/tmp strace -f -qq -e trace=openat,close,read,pread64 -o "$work/trace" \
    "$program" "$work/Porch" "$work/out" --move-merged "$work/moved" >"$work/lines" 2>&1 ||
    { cat "$work/lines"; exit 1; }
  echo "== $program: $clips clips, one video joined by the program itself, --move-merged"
  python3 - "$work" "$clips" <<'PY'
import os, re, statistics, struct, sys

work, count = sys.argv[1], int(sys.argv[2])


def moov_range(path):
    data = open(path, "rb").read()
    at = 0
    while at + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"moov":
            return at, at + size
        at += size
    raise SystemExit("no moov box in " + path)


# The clips have moved; their names and moov boxes are those of the copies.
clip_moov = moov_range(os.path.join(work, "clip.mp4"))
videos = [os.path.join(work, "out", name) for name in os.listdir(os.path.join(work, "out")) if name.endswith(".mp4")]
if len(videos) != 1:
    raise SystemExit("expected one video, found %d" % len(videos))
video_moov = moov_range(videos[0])

line_re = re.compile(r'^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+)')
files = {}  # (pid-less) fd -> path; strace -f shares the table of one process
opens, reads = {}, {}
offsets = {}  # fd -> the offset that read() goes on from
for line in open(os.path.join(work, "trace"), errors="replace"):
    m = line_re.match(line)
    if not m:
        continue
    call, args, result = m.group(2), m.group(3), int(m.group(4))
    if call == "openat":
        path = re.search(r'"((?:[^"\\]|\\.)*)"', args).group(1)
        if result >= 0:
            files[result] = path
            offsets[result] = 0
            opens[path] = opens.get(path, 0) + 1
    elif call == "close":
        files.pop(int(args.split(",")[0]), None)
    elif call in ("read", "pread64") and result > 0:
        fd = int(args.split(",")[0])
        path = files.get(fd)
        if path is None:
            continue
        if call == "pread64":
            start = int(args.rsplit(",", 1)[1])
        else:
            start = offsets[fd]
            offsets[fd] = start + result
        reads.setdefault(path, []).append((start, start + result))

def moov_reads(path, moov):
    return sum(1 for start, end in reads.get(path, []) if start < moov[1] and end > moov[0])

folder = os.path.join(work, "Porch", "2019Y07M18D08H")
per_clip = []
for i in range(count):
    path = os.path.join(folder, "%02dM00S.mp4" % i)
    per_clip.append((opens.get(path, 0), moov_reads(path, clip_moov)))
for what, column in (("opens", 0), ("reads of its moov box", 1)):
    values = [c[column] for c in per_clip]
    print("  each clip: %-24s least %d, median %g, most %d" % (what, min(values), statistics.median(values), max(values)))
joining = videos[0][:-4] + ".joining.mp4"
print("  the video's index: %d reads of its moov box while it was being made and checked"
      % (moov_reads(joining, video_moov) + moov_reads(videos[0], video_moov)))
PY
done

#!/usr/bin/env python3
"""How cleanly a joined video's sound passes from one clip to the next: the
video's sound decoded (ffmpeg, edits applied) against each clip's own
decoded sound laid where the video plays it (the program's readers find
where: orvalen-sound-probe), in the frame before each boundary and the two
after it. Prints, per boundary and over all, the signal-to-error ratio in
dB of each window (higher is cleaner; the same decode gives no error), and
the largest difference of a sample (full scale 1).
    sound-boundary-measure.py PROBE VIDEO CLIP...
"""
import math
import struct
import subprocess
import sys


def decoded(path):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-f", "f32le", "-"],
                         check=True, capture_output=True).stdout
    return struct.unpack(f"<{len(raw) // 4}f", raw)


def pictures_seconds(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                          "stream=nb_read_packets,r_frame_rate", "-of", "default=nw=1", path],
                         check=True, capture_output=True, text=True).stdout
    fields = dict(line.split("=", 1) for line in out.splitlines())
    num, den = fields["r_frame_rate"].split("/")
    return int(fields["nb_read_packets"]) * int(den) / int(num)


def ratio(signal, error):
    if error == 0:
        return float("inf")
    return 10 * math.log10(signal / error) if signal > 0 else float("-inf")


def main(probe, video, clips):
    out = subprocess.run([probe, video, *clips], check=True, capture_output=True, text=True).stdout
    rate = int(next(line.split()[1] for line in out.splitlines() if line.startswith("scale ")))
    offsets = [float(line.split()[3]) for line in out.splitlines() if line.startswith("clip ")]
    joined = decoded(video)
    frame = 1024
    # Each clip's own decode, laid where the video plays its first shown sample.
    ideal = [0.0] * len(joined)
    starts = []
    picture = 0.0
    for clip, offset in zip(clips, offsets):
        start = round((picture + offset / 1000) * rate)
        starts.append(start)
        for i, value in enumerate(decoded(clip)):
            if 0 <= start + i < len(ideal):
                ideal[start + i] = value
        picture += pictures_seconds(clip)
    totals = {"before": [0.0, 0.0], "after": [0.0, 0.0], "around": [0.0, 0.0]}
    worst = 0.0
    for c in range(1, len(starts)):
        line = [f"boundary {c}"]
        for name, window in (("before", range(starts[c] - frame, starts[c])),
                             ("after", range(starts[c], starts[c] + 2 * frame)),
                             ("around", range(starts[c] - frame, starts[c] + 2 * frame))):
            signal = sum(ideal[i] ** 2 for i in window if 0 <= i < len(joined))
            error = sum((joined[i] - ideal[i]) ** 2 for i in window if 0 <= i < len(joined))
            totals[name][0] += signal
            totals[name][1] += error
            line.append(f"{name} {ratio(signal, error):.1f} dB")
            worst = max([worst] + [abs(joined[i] - ideal[i]) for i in window if 0 <= i < len(joined)])
        print(" ".join(line))
    print(" ".join(f"all-{name} {ratio(s, e):.1f} dB" for name, (s, e) in totals.items()),
          f"largest-error {worst:.3f}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3:])

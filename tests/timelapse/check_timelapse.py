#!/usr/bin/env python3
"""A time-lapse against its video, by ffmpeg, ffprobe and GStreamer.

  check_timelapse.py VIDEO TIMELAPSE SPEED [repeating|distinct]

Its pictures: the decoded pictures of the time-lapse (framemd5) are the
video's decoded key frames (`ffmpeg -skip_frame nokey`), those that the rule
shows: a key frame is shown when it lies at least 1/30 s after the one
shown before it once sped up. Its durations: each picture lasts the time to
the next key frame shown (the last to the video's end), divided by SPEED,
within a millisecond. ffprobe and qtdemux read the same count of pictures
and the same duration. For H.264, as ffmpeg's trace_headers reads them: no
two IDR pictures in a row of the time-lapse share an idr_pic_id, and the
key frames shown, as the video holds them, do (repeating) or do not
(distinct) repeat one. Prints one line; exits 1 on a difference.
"""
import subprocess
import sys
from fractions import Fraction
from pathlib import Path

here = Path(__file__).resolve().parent


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def framemd5(path, *before):
    out = run("ffmpeg", "-v", "error", *before, "-i", path, "-map", "0:v:0", "-vsync", "passthrough",
              "-f", "framemd5", "-")
    return [line.split(",")[-1].strip() for line in out.splitlines() if line and not line.startswith("#")]


def idr_ids(path):
    """The idr_pic_id of each IDR picture's first slice, in decoding order."""
    out = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "trace", "-i", path, "-map", "0:v:0", "-c", "copy",
                          "-bsf:v", "trace_headers", "-f", "null", "-"], capture_output=True, text=True).stderr
    ids = []
    first = False
    for line in out.splitlines():
        if "first_mb_in_slice" in line:
            first = line.rstrip().endswith("= 0")
        elif "idr_pic_id" in line and first:
            ids.append(int(line.rsplit("=", 1)[1]))
    return ids


def packets(path):
    """Each picture packet's (pts, duration, key) in seconds, in decoding order."""
    out = run("ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
              "packet=pts_time,duration_time,flags", "-of", "csv=p=0", path)
    rows = []
    for line in out.splitlines():
        pts, duration, flags = line.split(",")[:3]
        rows.append((Fraction(pts), Fraction(duration), "K" in flags))
    return rows


def main():
    video, timelapse, speed = sys.argv[1], sys.argv[2], int(sys.argv[3])
    problems = []
    video_packets = packets(video)
    keys = [pts for pts, _, key in video_packets if key]
    end = max(pts + duration for pts, duration, _ in video_packets)
    shown = [0]
    for k in range(1, len(keys)):
        if (keys[k] - keys[shown[-1]]) / speed >= Fraction(1, 30):
            shown.append(k)

    key_pictures = framemd5(video, "-skip_frame", "nokey")
    if len(key_pictures) != len(keys):
        problems.append("the video decodes %d key frames of %d" % (len(key_pictures), len(keys)))
    pictures = framemd5(timelapse)
    expected = [key_pictures[k] for k in shown if k < len(key_pictures)]
    if pictures != expected:
        first = next((i for i, (a, b) in enumerate(zip(pictures, expected)) if a != b), min(len(pictures), len(expected)))
        problems.append("pictures differ from the key frames shown: %d pictures, %d expected, first difference at %d"
                        % (len(pictures), len(expected), first))

    lapse = packets(timelapse)
    if len(lapse) != len(shown):
        problems.append("%d pictures in the time-lapse, %d key frames shown" % (len(lapse), len(shown)))
    for i, (pts, duration, _) in enumerate(lapse[:len(shown)]):
        until = keys[shown[i + 1]] if i + 1 < len(shown) else end
        want = (until - keys[shown[i]]) / speed
        if abs(duration - want) > Fraction(1, 1000):
            problems.append("picture %d lasts %s s, the rule says %s s" % (i, float(duration), float(want)))
            break
        start = (keys[shown[i]] - keys[0]) / speed
        if abs(pts - start) > Fraction(1, 1000):
            problems.append("picture %d shown at %s s, the rule says %s s" % (i, float(pts), float(start)))
            break
    total = (end - keys[0]) / speed
    probed = Fraction(run("ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                          timelapse).strip())
    if abs(probed - total) > Fraction(1, 100):
        problems.append("ffprobe: lasts %s s, the rule says %s s" % (float(probed), float(total)))

    gst = subprocess.run(["/usr/bin/python3", str(here / "qtdemux_count.py"), timelapse], capture_output=True,
                         text=True)
    if gst.returncode != 0:
        problems.append("qtdemux: " + gst.stderr.strip())
    else:
        count, seconds = gst.stdout.split()
        if int(count) != len(lapse):
            problems.append("qtdemux reads %s pictures, ffprobe %d" % (count, len(lapse)))
        if abs(Fraction(seconds) - probed) > Fraction(1, 100):
            problems.append("qtdemux: lasts %s s, ffprobe %s s" % (seconds, float(probed)))

    if len(sys.argv) > 4:
        lapse_ids = idr_ids(timelapse)
        if len(lapse_ids) != len(lapse):
            problems.append("trace_headers reads %d IDR pictures of %d" % (len(lapse_ids), len(lapse)))
        if any(a == b for a, b in zip(lapse_ids, lapse_ids[1:])):
            problems.append("two IDR pictures in a row share an idr_pic_id: %s" % lapse_ids)
        video_ids = idr_ids(video)
        shown_ids = [video_ids[k] for k in shown if k < len(video_ids)]
        repeating = any(a == b for a, b in zip(shown_ids, shown_ids[1:]))
        if repeating != (sys.argv[4] == "repeating"):
            problems.append("the key frames shown %s: %s" % ("repeat an id" if repeating else "repeat no id", shown_ids))

    print("%d key frames, %d shown, %.3f s at %dx%s" % (len(keys), len(lapse), float(probed), speed,
                                                        "" if not problems else ": " + "; ".join(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks a video joined from fragmented clips, some of them cut: its
pictures are, decoded, exactly the pictures of each clip whose bytes the
clip holds whole, in order, and no other (no partial picture); with
--sound, its AAC frames are byte for byte those of each clip that it holds
whole.
  fragment_join_check.py [--sound] <video> <clip>[:<cut length>] ...
Each clip is named by its whole file; a cut length names the bytes of it
that the camera's file held. Exits 1 with the first difference."""
import json
import subprocess
import sys


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def picture_hashes(path):
    out = run("ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-f", "framemd5", "-")
    return [line.split(",")[-1].strip() for line in out.splitlines() if line and not line.startswith("#")]


# (position, size, hash) of each packet of the stream, in file order.
def packets(path, stream):
    out = run("ffprobe", "-v", "error", "-select_streams", stream, "-show_data_hash", "MD5",
              "-show_entries", "packet=pos,size,data_hash", "-of", "json", path)
    return [(int(p.get("pos", -1)), int(p["size"]), p["data_hash"]) for p in json.loads(out)["packets"]]


def main():
    args = sys.argv[1:]
    sound = args[0] == "--sound"
    if sound:
        args = args[1:]
    video, clips = args[0], args[1:]
    want_pictures, want_sound = [], []
    for clip in clips:
        path, _, cut = clip.partition(":")
        end = int(cut) if cut else None
        inside = lambda p: end is None or p[0] + p[1] <= end
        kept = sum(1 for p in packets(path, "v:0") if inside(p))
        want_pictures += picture_hashes(path)[:kept]
        if sound:
            want_sound += [p[2] for p in packets(path, "a:0") if inside(p)]
    got_pictures = picture_hashes(video)
    if got_pictures != want_pictures:
        at = next((i for i, (a, b) in enumerate(zip(got_pictures, want_pictures)) if a != b),
                  min(len(got_pictures), len(want_pictures)))
        sys.exit(f"{video}: {len(got_pictures)} pictures, expected {len(want_pictures)}; first difference at {at}")
    if sound:
        got_sound = [p[2] for p in packets(video, "a:0")]
        if got_sound != want_sound:
            at = next((i for i, (a, b) in enumerate(zip(got_sound, want_sound)) if a != b),
                      min(len(got_sound), len(want_sound)))
            sys.exit(f"{video}: {len(got_sound)} AAC frames, expected {len(want_sound)}; first difference at {at}")
    print(f"{video}: {len(got_pictures)} pictures" + (f", {len(got_sound)} AAC frames" if sound else "") + " as kept")


main()

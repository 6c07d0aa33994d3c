#!/usr/bin/env python3
"""Compares a video the console joined itself with ffmpeg's join of the same
clips: the decoded pictures (framemd5) identical; the sound packets ffmpeg's
in order, byte for byte, but for the few the own join drops where a clip's
sound runs past its pictures (no more than two in a row) and the silent frames it puts in where one
ends early (all the same bytes); every packet the two share at a time
against the first picture within one sound frame of ffmpeg's (but for the
frames ffmpeg squeezes to a tick at each clip's start); and the own video's
sound ending within one frame of its pictures.
    compare_joins.py OWN.mp4 FFMPEG.mp4 [--end-as-ffmpeg] [--after-a-gap]
With --after-a-gap the packets' times are not compared: ffmpeg's join
starts the clip after one cut short where the cut clip's header says it
ends, a gap in its pictures and sound, which the own join, whose clips
follow one another, does not have.
With --end-as-ffmpeg the own video's sound ends, against its first
picture, within a frame of where ffmpeg's join ends it: a clip that
carries sound past its pictures (a rebuilt clip, whose sound keeps its
encoder's first frame shown) makes both end later than the pictures.
"""
import subprocess
import sys


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def hashes(video, stream, copy):
    codec = ["-c", "copy"] if copy else []
    lines = run("ffmpeg", "-v", "error", "-i", video, "-map", f"0:{stream}?", *codec, "-f", "framemd5", "-")
    # Stream, dts, pts, duration, size, hash, then any side data (the
    # samples a decoder skips), which is no packet's bytes.
    return [line.split(",")[5].strip() for line in lines.splitlines() if line and not line.startswith("#")]


def packets(video, stream):
    """(time in seconds, duration in seconds) of each packet, edits applied."""
    out = run("ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
              "packet=pts_time,duration_time", "-of", "default=nw=1", video)
    times, durations = [], []
    for line in out.splitlines():
        key, _, value = line.partition("=")
        if key == "pts_time":
            times.append(float(value))
        elif key == "duration_time":
            durations.append(float(value) if value != "N/A" else 0.0)
    return times, durations


def sound_frame(video):
    out = run("ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=sample_rate",
              "-of", "csv=p=0", video).strip()
    return 1024 / float(out) if out else None


def main(own, ffmpeg, end_as_ffmpeg=False, after_a_gap=False):
    failures = []
    if hashes(own, "v:0", False) != hashes(ffmpeg, "v:0", False):
        failures.append("the decoded pictures differ")
    own_packets, ff_packets = hashes(own, "a:0", True), hashes(ffmpeg, "a:0", True)
    # Each own packet found among ffmpeg's, from after the last one found.
    shared, added, next_ff = [], [], 0
    for i, packet in enumerate(own_packets):
        at = next((k for k in range(next_ff, len(ff_packets)) if ff_packets[k] == packet), None)
        if at is None:
            added.append(i)
        else:
            shared.append((i, at))
            next_ff = at + 1
    if len({own_packets[i] for i in added}) > 1:
        failures.append(f"{len(added)} sound packets of the own join are none of ffmpeg's, and not all silence")
    frame = sound_frame(own)
    own_pictures, own_picture_lengths = packets(own, "v:0")
    if frame is not None:
        ff_pictures, _ = packets(ffmpeg, "v:0")
        own_sound, own_lengths = packets(own, "a:0")
        ff_sound, ff_lengths = packets(ffmpeg, "a:0")
        dropped = len(ff_sound) - len(shared)
        # Dropped where a clip's sound runs past its pictures: a frame or
        # two at a clip's end, never a stretch of sound.
        kept = [k for _, k in shared]
        longest = max((b - a - 1 for a, b in zip([-1] + kept, kept + [len(ff_sound)])), default=0)
        if longest > 2:
            failures.append(f"{longest} of ffmpeg's sound packets in a row are not in the own join")
        own_start, ff_start = min(own_pictures), min(ff_pictures)
        worst = max((abs((own_sound[i] - own_start) - (ff_sound[k] - ff_start)) for i, k in shared
                     if ff_lengths[k] > frame / 2), default=0)
        if worst > frame + 1e-6 and not after_a_gap:
            failures.append(f"sound packets {len(own_sound)} against {len(ff_sound)}, "
                            f"times up to {worst * 1000:.1f} ms apart (a frame: {frame * 1000:.1f} ms)")
        sound_end = max(t + d for t, d in zip(own_sound, own_lengths))
        picture_end = max(t + d for t, d in zip(own_pictures, own_picture_lengths))
        if end_as_ffmpeg:
            ff_end = max(t + d for t, d in zip(ff_sound, ff_lengths))
            if abs((sound_end - own_start) - (ff_end - ff_start)) > frame + 1e-6:
                failures.append(f"sound ends {sound_end - own_start:.4f} s after the first picture, "
                                f"in ffmpeg's join {ff_end - ff_start:.4f} s")
        elif abs(sound_end - picture_end) > frame + 1e-6:
            failures.append(f"sound ends at {sound_end:.4f} s, pictures at {picture_end:.4f} s")
        print(f"{own}: {len(own_pictures)} pictures, {len(own_sound)} sound packets ({dropped} of ffmpeg's "
              f"dropped, {len(added)} silent put in), times within "
              f"{worst * 1000:.1f} ms of ffmpeg's join, sound ends {(sound_end - picture_end) * 1000:+.1f} ms "
              f"after the pictures")
    else:
        print(f"{own}: {len(own_pictures)} pictures, no sound")
    for failure in failures:
        print(f"FAIL: {own}: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], "--end-as-ffmpeg" in sys.argv[3:], "--after-a-gap" in sys.argv[3:]))

#!/usr/bin/env python3
"""A week of nights on one camera's folder with --move-merged.

The camera adds clips between nights (some of them cut short by a power
loss, some damaged, the hour it records at the merge's time going on the
next night, once still recording as the merge runs); one night is killed
while it joins, another while it moves.
After every night, every clip the camera wrote is either in its folder or,
unchanged, in the folder for merged clips, never both; each clip in that
folder is in exactly one video of the target, and each video holds all the
pictures of its clips. The counts are printed at the end.

    merged_week.py <orvalen-merge> <ffmpeg-seams.sh> <work dir> [seed]
"""
import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import time

merge, seams, work = sys.argv[1:4]
seed = int(sys.argv[4]) if len(sys.argv) > 4 else 39
rng = random.Random(seed)
ffmpeg = shutil.which("ffmpeg")

shutil.rmtree(work, ignore_errors=True)
camera = os.path.join(work, "cams", "Porch")
target = os.path.join(work, "videos")
moved = os.path.join(work, "merged")
lists = os.path.join(work, "lists")
kinds = os.path.join(work, "kinds")
for folder in (camera, target, moved, lists, kinds, os.path.join(work, "temp")):
    os.makedirs(folder)
env = dict(os.environ, TMPDIR=os.path.join(work, "temp"), ORVALEN_REAL_FFMPEG=ffmpeg)

failures = []


def fail(text):
    print("FAIL:", text, flush=True)
    failures.append(text)


def make(name, seconds, *extra):
    path = os.path.join(kinds, name)
    subprocess.run([ffmpeg, "-v", "error", "-f", "lavfi", "-i", f"testsrc=duration={seconds}:size=160x120:rate=10",
                    "-f", "lavfi", "-i", f"sine=duration={seconds}", "-c:v", "libx264", "-bf", "0", "-pix_fmt",
                    "yuv420p", "-c:a", "aac", "-shortest", *extra, path], check=True)
    return path


def pictures(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_packets", "-of", "csv=p=0", path], capture_output=True, text=True).stdout
    return int(out.strip() or 0)


# The clips a camera writes: whole ones of two lengths, one whose index
# came first and whose data a power loss cut, and one the card damaged.
whole = open(make("whole.mp4", 3), "rb").read()
short = open(make("short.mp4", 2), "rb").read()
fast = open(make("fast.mp4", 3, "-movflags", "+faststart"), "rb").read()
cut = fast[:len(fast) * 3 // 5]
open(os.path.join(kinds, "cut.mp4"), "wb").write(cut)
damaged = bytes(rng.randrange(256) for _ in range(3000))


def pictures_inside(path, end):
    """The pictures of `path` whose bytes lie wholly in its first `end` bytes."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pos,size",
                          "-of", "csv=p=0", path], capture_output=True, text=True).stdout
    packets = [line.split(",") for line in out.splitlines() if line.count(",") >= 1]
    return sum(1 for size, pos in ((int(p[0]), int(p[1])) for p in packets) if pos + size <= end)


kind_pictures = {"whole": pictures(os.path.join(kinds, "whole.mp4")),
                 "short": pictures(os.path.join(kinds, "short.mp4")),
                 "cut": pictures_inside(os.path.join(kinds, "fast.mp4"), len(cut))}

written = {}  # relative path below the camera folder -> (sha256, kind)
last_minute = {}  # (day, hour) -> the last minute the camera wrote in it


def write_clip(day, hour, minute, kind):
    relative = os.path.join(f"2019Y07M{day:02d}D{hour:02d}H", f"{minute:02d}M00S.mp4")
    path = os.path.join(camera, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = {"whole": whole, "short": short, "cut": cut, "damaged": damaged}[kind]
    open(path, "wb").write(data)
    # Written a while before the merge.
    stamp = time.time() - 7200
    os.utime(path, (stamp, stamp))
    written[relative] = (hashlib.sha256(data).hexdigest(), kind)
    last_minute[(day, hour)] = minute


def camera_night(night):
    """One day's recordings: runs of clips with gaps, in three hours; the
    last hour goes on the next day, after that night's merge."""
    day = 10 + night
    for hour in (8, 12, 23):
        minute = 0
        while minute < 60:
            run = rng.randrange(2, 9)
            for _ in range(run):
                if minute >= 60:
                    break
                roll = rng.random()
                kind = "cut" if roll < 0.06 else "damaged" if roll < 0.1 else "short" if roll < 0.3 else "whole"
                write_clip(day, hour, minute, kind)
                minute += 1
            minute += rng.randrange(3, 20)
    if night > 0:
        # The hour at which the previous night's merge ran, recorded on
        # after it.
        after = last_minute[(day - 1, 23)] + rng.randrange(2, 6)
        for minute in range(after, min(60, after + rng.randrange(1, 5))):
            write_clip(day - 1, 23, minute, "whole")


def run_night(night, kill=None):
    night_lists = os.path.join(lists, str(night))
    os.makedirs(night_lists)
    # The stand-in ffmpeg keeps each night's lists, which tell what every
    # video holds; the program's own join writes none.
    command = [merge, camera, target, "--move-merged", moved, "--ffmpeg", seams, "--join", "ffmpeg"]
    run_env = dict(env, ORVALEN_KEEP_LISTS=night_lists)
    if kill == "joins":
        run_env["ORVALEN_SLOW_JOIN"] = "1"
        process = subprocess.Popen(command, env=run_env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        for _ in range(600):
            if any(name.endswith(".joining.mp4") for name in os.listdir(target)):
                break
            time.sleep(0.1)
        else:
            fail(f"night {night}: no join began")
        os.killpg(process.pid, signal.SIGKILL)
        output = process.communicate()[0].decode()
        status = "killed while joining"
    elif kill == "moves":
        at = rng.randrange(3, 12)
        result = subprocess.run(["strace", "-f", "-o", "/dev/null", "-e", "trace=renameat2", "-e",
                                 f"inject=renameat2:signal=SIGKILL:when={at}", *command],
                                env=run_env, capture_output=True, text=True)
        output = result.stdout
        status = f"killed at rename {at} (status {result.returncode})"
    else:
        result = subprocess.run(command, env=run_env, capture_output=True, text=True)
        output = result.stdout
        status = f"status {result.returncode}"
        if result.returncode not in (0, 1):
            fail(f"night {night}: exit status {result.returncode}")
    for line in output.splitlines():
        print(f"  [night {night}] {line}")
    print(f"night {night}: {status}", flush=True)
    return night_lists


video_clips = {}  # video file name -> the clips its list named, by path below the camera folder
video_lists_seen = {}  # by night: the lists of that night's run, by video name


def check(night, night_lists):
    # The videos that exist now, with the list of the run that made them:
    # the last run whose list names them and that got to make them.
    for name in os.listdir(night_lists):
        video = name[len("qv_"):-len(".txt")] + ".mp4"
        entries = [line[len("file '"):-1] for line in open(os.path.join(night_lists, name)).read().splitlines()
                   if line.startswith("file '")]
        if video not in video_clips and os.path.exists(os.path.join(target, video)):
            video_clips[video] = [os.path.relpath(entry, camera) for entry in entries]
    in_source = in_moved = 0
    for relative, (sha, kind) in written.items():
        here = os.path.join(camera, relative)
        there = os.path.join(moved, "Porch", relative)
        if os.path.exists(here) and os.path.exists(there):
            fail(f"night {night}: {relative} in the camera's folder and in the merged clips")
        elif os.path.exists(there):
            in_moved += 1
            if hashlib.sha256(open(there, "rb").read()).hexdigest() != sha:
                fail(f"night {night}: {relative} changed on its move")
            if kind == "damaged":
                fail(f"night {night}: the damaged clip {relative} was moved")
            holders = [video for video, clips in video_clips.items() if relative in clips]
            if len(holders) != 1:
                fail(f"night {night}: {relative} moved, in the videos {holders}")
        elif os.path.exists(here):
            in_source += 1
        else:
            fail(f"night {night}: {relative} is lost")
    for video, clips in video_clips.items():
        if not any(os.path.exists(os.path.join(moved, "Porch", clip)) for clip in clips):
            continue
        expected = sum(kind_pictures[written[clip][1]] for clip in clips)
        got = pictures(os.path.join(target, video))
        if got != expected:
            fail(f"night {night}: {video} holds {got} of its clips' {expected} pictures, and some moved")
    leftovers = [name for name in os.listdir(target) if name.endswith(".joining.mp4")]
    print(f"night {night}: {len(written)} clips written, {in_source} in the camera's folder, {in_moved} moved; "
          f"{len(video_clips)} videos; {len(leftovers)} partial videos left", flush=True)
    return in_source, in_moved


kills = {2: "joins", 4: "moves"}
for night in range(7):
    camera_night(night)
    recording = None
    if night == 5:
        # The camera writes its newest clip as the night's merge runs: its
        # video waits for the next night, and its clips stay.
        recording = max(written)
        os.utime(os.path.join(camera, recording))
    check(night, run_night(night, kills.get(night)))
    if recording and not os.path.exists(os.path.join(camera, recording)):
        fail(f"night {night}: the clip still being recorded, {recording}, moved")
# A last night with nothing new finishes what the last one left.
in_source, in_moved = check(7, run_night(7))
left_out = sum(1 for relative, (_, kind) in written.items() if kind == "damaged")
print(f"week: {len(written)} clips written, {in_moved} moved into {len(video_clips)} videos, {in_source} in the "
      f"camera's folder ({left_out} damaged, left out); {len(failures)} failures")
sys.exit(1 if failures else 0)

#!/usr/bin/env python3
"""A night with --move-merged on a file system that a power cut empties of
everything not made durable, cut at every step of its writes and renames.

The camera's folder, the target and the folder for merged clips all live on
the test file system (orvalen_power_cut_fs, FUSE): it holds data and name
changes in memory until the file or folder is synced, and a cut keeps only
what was (`strict`), or keeps every name change made and only the data
synced (`journal`: names committed in order, data written back later). For
each way of joining (the program's own, ffmpeg's), a night is run once
whole, to count its steps and learn which clips each video holds, then once
per step, cut before it, and once cut after its end, in both kinds, each
followed by the next night's run on what the cut left. After that, every clip is either in the camera's
folder or in the move folder with its bytes unchanged, and every video whose
clips left holds all their pictures.

    power_cut_night.py <orvalen-merge> <orvalen_power_cut_fs | none> <work dir> [cuts per way and kind]

With a number of cuts, that many steps are drawn at random (seeded) instead
of every step. Skips (status 77, logged to ORVALEN_SKIP_LOG) where no FUSE
file system can be mounted.
"""
import hashlib
import os
import random
import shutil
import subprocess
import sys
import time

merge, fs_program, work = sys.argv[1:4]
cuts_wanted = int(sys.argv[4]) if len(sys.argv) > 4 else 0
rng = random.Random(43)
ffmpeg = shutil.which("ffmpeg")


def skip(reason):
    print(f"SKIP: {reason}")
    log = os.environ.get("ORVALEN_SKIP_LOG")
    if log:
        with open(log, "a") as out:
            out.write(f"console_power_cut\tpower_cut_night\t{reason}\n")
    sys.exit(77)


if fs_program == "none":
    skip("the build found no libfuse3 (scripts/setup.sh installs libfuse3-dev)")
if os.geteuid() != 0:
    skip("a FUSE file system is mounted only by root here")
if not os.path.exists("/dev/fuse"):
    skip("no /dev/fuse")

mount = os.path.join(work, "mnt")
if os.path.ismount(mount):
    subprocess.run(["umount", "-l", mount])
shutil.rmtree(work, ignore_errors=True)
kinds = os.path.join(work, "kinds")
temp = os.path.join(work, "temp")
for folder in (mount, kinds, temp):
    os.makedirs(folder)
camera = os.path.join(mount, "cams", "Porch")
target = os.path.join(mount, "videos")
moved = os.path.join(mount, "merged")
env = dict(os.environ, TMPDIR=temp)

failures = []


def fail(text):
    print("FAIL:", text, flush=True)
    failures.append(text)


def make(name, seconds):
    path = os.path.join(kinds, name)
    subprocess.run([ffmpeg, "-v", "error", "-f", "lavfi", "-i", f"testsrc=duration={seconds}:size=160x120:rate=10",
                    "-f", "lavfi", "-i", f"sine=duration={seconds}", "-c:v", "libx264", "-bf", "0", "-pix_fmt",
                    "yuv420p", "-c:a", "aac", "-shortest", path], check=True)
    return path


def pictures(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_packets", "-of", "csv=p=0", path], capture_output=True, text=True).stdout
    return int(out.strip() or 0)


class CutFs:
    """The test file system, mounted, and its commands."""

    def __init__(self):
        self.process = subprocess.Popen([fs_program, mount], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)
        if self.process.stdout.readline().strip() != "ready":
            self.process.wait()
            skip("the FUSE file system could not be mounted")

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.write("quit\n")
            self.process.stdin.flush()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
        if os.path.ismount(mount):
            subprocess.run(["umount", "-l", mount])


whole = open(make("whole.mp4", 3), "rb").read()
short = open(make("short.mp4", 2), "rb").read()
kind_pictures = {"whole": pictures(os.path.join(kinds, "whole.mp4")),
                 "short": pictures(os.path.join(kinds, "short.mp4"))}
# Three runs of clips, each its own video, each with its own count of
# pictures, by which the whole night tells its videos apart.
runs = [[(8, 0, "whole"), (8, 1, "short")],
        [(8, 20, "whole"), (8, 21, "whole"), (8, 22, "whole")],
        [(9, 0, "short"), (9, 1, "short"), (9, 2, "short"), (9, 3, "short")]]
clips = {}  # path below the camera's folder -> sha256
clip_bytes = {}
run_clips = []  # per run, its clips' paths
run_pictures = []
for run in runs:
    run_clips.append([])
    run_pictures.append(sum(kind_pictures[kind] for _, _, kind in run))
    for hour, minute, kind in run:
        relative = os.path.join(f"2019Y07M10D{hour:02d}H", f"{minute:02d}M00S.mp4")
        data = whole if kind == "whole" else short
        clips[relative] = hashlib.sha256(data).hexdigest()
        clip_bytes[relative] = data
        run_clips[-1].append(relative)
assert len(set(run_pictures)) == len(run_pictures)


def lay_out_night():
    for relative in clips:
        path = os.path.join(camera, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(clip_bytes[relative])
        # Written long before the merge: no video waits for its camera.
        stamp = time.time() - 7200
        os.utime(path, (stamp, stamp))
    os.makedirs(target)
    os.makedirs(moved)


def run_night(way, label):
    command = [merge, camera, target, "--move-merged", moved]
    if way == "ffmpeg":
        command += ["--join", "ffmpeg", "--ffmpeg", ffmpeg]
    try:
        result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        fail(f"{label}: the night did not end")
        return None, ""
    return result.returncode, result.stdout + result.stderr


def sha(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def check(label, video_runs):
    """Every clip in one place with its bytes; every video whose clips left
    holds all their pictures. Returns the clips moved."""
    in_moved = 0
    for relative, digest in clips.items():
        here = os.path.join(camera, relative)
        there = os.path.join(moved, "Porch", relative)
        if os.path.exists(here) and os.path.exists(there):
            fail(f"{label}: {relative} in the camera's folder and in the merged clips")
        elif not os.path.exists(here) and not os.path.exists(there):
            fail(f"{label}: {relative} is lost")
        else:
            in_moved += os.path.exists(there)
            if sha(there if os.path.exists(there) else here) != digest:
                fail(f"{label}: {relative} changed")
    videos = {name for name in os.listdir(target) if name.endswith(".mp4") and not name.endswith(".joining.mp4")}
    for r, relatives in enumerate(run_clips):
        if not any(os.path.exists(os.path.join(moved, "Porch", relative)) for relative in relatives):
            continue
        names = [name for name, run in video_runs.items() if run == r]
        if not names or names[0] not in videos:
            fail(f"{label}: the clips of run {r} moved, and their video is gone")
            continue
        got = pictures(os.path.join(target, names[0]))
        if got != run_pictures[r]:
            fail(f"{label}: {names[0]} holds {got} of its clips' {run_pictures[r]} pictures, and some moved")
    return in_moved


fs = CutFs()
try:
    lay_out_night()
    assert fs.ask("settle") == "ok" and fs.ask("save") == "ok"
    cuts_made = 0
    started = time.monotonic()
    for way in ("own", "ffmpeg"):
        # The night whole: its steps, and which video holds which run.
        fs.ask("restore")
        fs.ask("cut 0 strict")
        status, output = run_night(way, f"{way}, whole")
        steps = int(fs.ask("steps").split()[0])
        video_runs = {}
        for name in sorted(os.listdir(target)):
            if name.endswith(".mp4"):
                count = pictures(os.path.join(target, name))
                if count in run_pictures:
                    video_runs[name] = run_pictures.index(count)
        if status != 0 or sorted(video_runs.values()) != list(range(len(runs))):
            fail(f"{way}: the whole night made {sorted(os.listdir(target))} (status {status})\n{output}")
            continue
        if check(f"{way}, whole", video_runs) != len(clips):
            fail(f"{way}: the whole night did not move every clip\n{output}")
        print(f"{way}: the night takes {steps} steps", flush=True)
        chosen = list(range(1, steps + 1))
        if cuts_wanted and cuts_wanted < steps:
            chosen = sorted(rng.sample(chosen, cuts_wanted))
        for kind in ("strict", "journal"):
            moved_after = 0
            # Each step, and once after the whole night: the power goes
            # before the system wrote back what it held.
            for step in chosen + ["now"]:
                label = f"{way}, {kind} cut " + (f"before step {step}" if step != "now" else "after the night")
                fs.ask("restore")
                if step == "now":
                    fs.ask("cut 0 strict")
                    run_night(way, label)
                    fs.ask(f"cut now {kind}")
                else:
                    fs.ask(f"cut {step} {kind}")
                    run_night(way, label)
                answer = fs.ask("steps").split()
                fs.ask("revive")
                fs.ask("cut 0 strict")
                if answer[1] != "cut":
                    fail(f"{label}: the night took only {answer[0]} steps")
                    continue
                status, output = run_night(way, label + ", next night")
                if status not in (0, 1):
                    fail(f"{label}: the next night ended with {status}\n{output}")
                failed_before = len(failures)
                moved_after += check(label, video_runs) == len(clips)
                if len(failures) > failed_before:
                    print(output, flush=True)
                cuts_made += 1
            print(f"{way}, {kind}: {len(chosen) + 1} cuts, after {moved_after} of them the next night moved every clip",
                  flush=True)
    print(f"{cuts_made} cuts in {time.monotonic() - started:.0f} s; {len(failures)} failures")
finally:
    fs.close()
sys.exit(1 if failures else 0)

#!/usr/bin/env python3
"""Builds a camera's footage tree for the collection and clip check benchmarks.

make-clip-tree.py <root> <days> [--clip FILE [--mdat-bytes N]] [--damaged N]: below
<root>/Porch, one hour folder per hour of <days> days from 1 July 2019
(2019Y07M01D00H ...), each with 60 one-minute clips (00M00S.mp4 ...
59M00S.mp4) and 6 other files (10%): three stills that match no mask, two
.mp4 files the filter drops and an index file. The clips are empty, or with
--clip copies of FILE; with --mdat-bytes the mdat box of each copy is made N
bytes long, as a hole in a sparse file, so that clips as long as a
camera's, with the moov box at the end, cost only their moov box on disk
(the video data is then zeros); with --mdat-holes the contents of every
top-level mdat box of each copy are a hole, as for a fragmented clip,
whose moof boxes lie between its mdat boxes; with --links every clip is a
hard link of one such copy (a new one where the file system allows no more links), so that a year of clips costs one clip on disk
and the tree is made in seconds. --damaged N spoils N clips spread over the
tree, cutting every other one to half its size and emptying the rest.
--cameras A,B,... makes a tree like that below each of <root>/A, <root>/B,
... instead of Porch; --gaps N leaves out, about once in N minutes, a stretch
of 1 to 30 minutes (the same stretches on every run), so that each camera's
clips fall into runs of varied length; --count prints how many clips were
made.
"""
import argparse
import datetime
import errno
import os
import random
import struct


def split_at_mdat(content, mdat_bytes):
    """The clip's bytes before its mdat box's contents, with the box's size
    made mdat_bytes, the length of the hole, and the bytes after the box."""
    at = 0
    while at + 8 <= len(content):
        size, kind = struct.unpack(">I4s", content[at : at + 8])
        if kind == b"mdat":
            head = content[:at] + struct.pack(">I4s", mdat_bytes, b"mdat")
            return head, mdat_bytes - 8, content[at + size :]
        at += size
    raise SystemExit("no mdat box with a 32-bit size in the clip")


def holes_at_mdats(content):
    """The clip as pieces of bytes, each followed by a hole: the contents of
    every top-level mdat box."""
    pieces, at, start = [], 0, 0
    while at + 8 <= len(content):
        size, kind = struct.unpack(">I4s", content[at : at + 8])
        if size < 8:
            raise SystemExit("a top-level box without a 32-bit size in the clip")
        if kind == b"mdat":
            pieces.append((content[start : at + 8], size - 8))
            start = at + size
        at += size
    pieces.append((content[start:], 0))
    return pieces


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("days", type=int)
    parser.add_argument("--clip", help="a clip whose bytes every clip gets")
    parser.add_argument("--mdat-bytes", type=int, default=0, help="length of each clip's mdat box")
    parser.add_argument("--mdat-holes", action="store_true", help="every mdat box's contents a hole")
    parser.add_argument("--damaged", type=int, default=0, help="clips to spoil")
    parser.add_argument("--cameras", default="Porch", help="camera folders, separated by commas")
    parser.add_argument("--gaps", type=int, default=0, help="a gap about once in this many minutes")
    parser.add_argument("--links", action="store_true", help="every clip a hard link of one copy")
    parser.add_argument("--count", action="store_true", help="print the number of clips made")
    args = parser.parse_args()
    if args.links and args.damaged:
        parser.error("--damaged would spoil the one copy that every link shares")

    content = b""
    if args.clip:
        with open(args.clip, "rb") as clip:
            content = clip.read()
    pieces = [(content, 0)]
    if args.mdat_bytes:
        head, hole, tail = split_at_mdat(content, args.mdat_bytes)
        pieces = [(head, hole), (tail, 0)]
    elif args.mdat_holes:
        pieces = holes_at_mdats(content)
    length = sum(len(piece) + hole for piece, hole in pieces)
    clips = args.days * 24 * 60
    spoil_every = clips // args.damaged if args.damaged else 0

    others = ["00M00S.jpg", "20M00S.jpg", "40M00S.jpg", "preview.mp4", "._00M00S.mp4", "index.dat"]
    start = datetime.datetime(2019, 7, 1)
    gaps = random.Random(20190701)
    number = 0
    for name in args.cameras.split(","):
        camera = os.path.join(args.root, name)
        os.makedirs(camera, exist_ok=True)
        skip = 0
        for hour in range(args.days * 24):
            t = start + datetime.timedelta(hours=hour)
            folder = os.path.join(camera, t.strftime("%YY%mM%dD%HH"))
            os.mkdir(folder)
            for minute in range(60):
                if skip:
                    skip -= 1
                    continue
                if args.gaps and gaps.randrange(args.gaps) == 0:
                    skip = gaps.randint(1, 30) - 1
                    continue
                path = os.path.join(folder, f"{minute:02d}M00S.mp4")
                if args.links and number > 0:
                    try:
                        os.link(first, path)
                        number += 1
                        continue
                    except OSError as error:
                        # The file system's most links of one file (ext4:
                        # 65,000): the next clips link a new copy.
                        if error.errno != errno.EMLINK:
                            raise
                first = path
                with open(path, "wb") as clip:
                    for piece, hole in pieces:
                        clip.write(piece)
                        clip.seek(hole, os.SEEK_CUR)
                    clip.truncate(length)
                    if spoil_every and number % spoil_every == spoil_every // 2:
                        spoiled = number // spoil_every
                        clip.truncate(length // 2 if spoiled % 2 == 0 else 0)
                number += 1
            for other in others:
                open(os.path.join(folder, other), "wb").close()
    if args.count:
        print(number)


if __name__ == "__main__":
    main()

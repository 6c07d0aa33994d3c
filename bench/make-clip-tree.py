#!/usr/bin/env python3
"""Builds a camera's footage tree for the collection and clip check benchmarks.

make-clip-tree.py <root> <days> [--clip FILE] [--damaged N]: below
<root>/Porch, one hour folder per hour of <days> days from 1 July 2019
(2019Y07M01D00H ...), each with 60 one-minute clips (00M00S.mp4 ...
59M00S.mp4) and 6 other files (10%): three stills that match no mask, two
.mp4 files the filter drops and an index file. The clips are empty, or with
--clip copies of FILE; --damaged N then spoils N clips spread over the tree,
cutting every other one to half its size and emptying the rest.
"""
import argparse
import datetime
import os


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("days", type=int)
    parser.add_argument("--clip", help="a clip whose bytes every clip gets")
    parser.add_argument("--damaged", type=int, default=0, help="clips to spoil")
    args = parser.parse_args()

    content = b""
    if args.clip:
        with open(args.clip, "rb") as clip:
            content = clip.read()
    clips = args.days * 24 * 60
    spoil_every = clips // args.damaged if args.damaged else 0

    camera = os.path.join(args.root, "Porch")
    os.makedirs(camera, exist_ok=True)
    others = ["00M00S.jpg", "20M00S.jpg", "40M00S.jpg", "preview.mp4", "._00M00S.mp4", "index.dat"]
    start = datetime.datetime(2019, 7, 1)
    number = 0
    for hour in range(args.days * 24):
        t = start + datetime.timedelta(hours=hour)
        folder = os.path.join(camera, t.strftime("%YY%mM%dD%HH"))
        os.mkdir(folder)
        for minute in range(60):
            data = content
            if spoil_every and number % spoil_every == spoil_every // 2:
                spoiled = number // spoil_every
                data = content[: len(content) // 2] if spoiled % 2 == 0 else b""
            with open(os.path.join(folder, f"{minute:02d}M00S.mp4"), "wb") as clip:
                clip.write(data)
            number += 1
        for name in others:
            open(os.path.join(folder, name), "wb").close()


if __name__ == "__main__":
    main()

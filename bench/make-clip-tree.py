#!/usr/bin/env python3
"""Builds a camera's footage tree for the collection benchmark.

make-clip-tree.py <root> <days>: below <root>/Porch, one hour folder per hour
of <days> days from 1 July 2019 (2019Y07M01D00H ...), each with 60 empty
one-minute clips (00M00S.mp4 ... 59M00S.mp4) and 6 other files (10%): three
stills that match no mask, two .mp4 files the filter drops and an index file.
"""
import datetime
import os
import sys


def main():
    root, days = sys.argv[1], int(sys.argv[2])
    camera = os.path.join(root, "Porch")
    os.makedirs(camera, exist_ok=True)
    others = ["00M00S.jpg", "20M00S.jpg", "40M00S.jpg", "preview.mp4", "._00M00S.mp4", "index.dat"]
    start = datetime.datetime(2019, 7, 1)
    for hour in range(days * 24):
        t = start + datetime.timedelta(hours=hour)
        folder = os.path.join(camera, t.strftime("%YY%mM%dD%HH"))
        os.mkdir(folder)
        for name in [f"{m:02d}M00S.mp4" for m in range(60)] + others:
            open(os.path.join(folder, name), "wb").close()


if __name__ == "__main__":
    main()

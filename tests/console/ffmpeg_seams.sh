#!/bin/sh
# Stands in for ffmpeg where the console program's test needs a seam:
# deletes the file that ORVALEN_DELETE_FIRST names (a clip going missing
# between the check and the join) or replaces the one that
# ORVALEN_REPLACE_FIRST names by ORVALEN_REPLACE_WITH (a clip rewritten
# shorter meanwhile), then becomes the real ffmpeg
# (ORVALEN_REAL_FFMPEG) with its own arguments; with ORVALEN_SLOW_JOIN set,
# reading its input at a twentieth of the clips' own speed, so that a join
# lasts far longer than anything the test does meanwhile.
# With ORVALEN_SLOW_START set to a number of seconds, it waits that long
# first, so that a run lasts long enough for another to start meanwhile.
# With ORVALEN_KEEP_LISTS set to a folder, the concat list it was given
# (the argument after "-i") is copied there first, under its own name.
# With ORVALEN_FILL_DRIVE set to a folder, another program takes the space
# of that folder's drive first, all but ORVALEN_FILL_LEAVE bytes, in the
# file "filler" there, as after the free space was counted; once: when
# that file is there, the drive has been filled.
if [ -n "${ORVALEN_SLOW_START:-}" ]; then sleep "$ORVALEN_SLOW_START"; fi
if [ -n "${ORVALEN_FILL_DRIVE:-}" ] && [ ! -e "$ORVALEN_FILL_DRIVE/filler" ]; then
  available=$(df -B1 --output=avail "$ORVALEN_FILL_DRIVE" | tail -n1)
  fallocate -l $((available - ${ORVALEN_FILL_LEAVE:-0})) "$ORVALEN_FILL_DRIVE/filler"
fi
if [ -n "${ORVALEN_DELETE_FIRST:-}" ]; then rm -f "$ORVALEN_DELETE_FIRST"; fi
if [ -n "${ORVALEN_REPLACE_FIRST:-}" ]; then cp "$ORVALEN_REPLACE_WITH" "$ORVALEN_REPLACE_FIRST"; fi
if [ -n "${ORVALEN_KEEP_LISTS:-}" ]; then
  previous=
  for argument in "$@"; do
    if [ "$previous" = -i ]; then cp "$argument" "$ORVALEN_KEEP_LISTS/"; fi
    previous=$argument
  done
fi
if [ -n "${ORVALEN_SLOW_JOIN:-}" ]; then exec "$ORVALEN_REAL_FFMPEG" -readrate 0.05 "$@"; fi
exec "$ORVALEN_REAL_FFMPEG" "$@"

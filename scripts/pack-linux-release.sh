#!/usr/bin/env bash
# Packs orvalen-merge for Linux: the static program, stripped, with the
# README, the page for the console programs, the manual page and the
# licence, in a folder of the tarball's own name; and beside it the Debian
# package of the same program (scripts/pack-deb.sh). It carries no ffmpeg:
# the program runs the system's. Refuses a program that would need a
# dynamic loader or any shared library.
#   pack-linux-release.sh <orvalen-merge> <strip> <tarball> <deb> <version> <deb architecture>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$1 strip=$2 tarball=$3 deb=$4 version=$5 deb_arch=$6
name=$(basename "$tarball" .tar.gz)

stage=$(dirname "$tarball")/release-stage-linux
rm -rf "$stage" && mkdir -p "$stage/$name"
"$strip" --remove-section=.comment --remove-section=.note -o "$stage/$name/orvalen-merge" "$program"
if readelf -ld "$stage/$name/orvalen-merge" | grep -Eq 'INTERP|\(NEEDED\)'; then
  echo "pack-linux-release: $program is not a static program" >&2
  exit 1
fi
cp "$root/README.md" "$root/docs/merging-every-night.md" "$root/docs/orvalen-merge.1" "$root/LICENSE" "$stage/$name/"
rm -f "$tarball"
tar -C "$stage" --owner=0 --group=0 --numeric-owner --sort=name -czf "$tarball" "$name"
"$root/scripts/pack-deb.sh" "$stage/$name/orvalen-merge" "$deb_arch" "$version" "$deb"
rm -rf "$stage"

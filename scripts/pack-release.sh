#!/usr/bin/env bash
# Packs the release zip and, beside it, the exact ffmpeg source its
# ffmpeg.exe was built from, which whoever passes the zip on must be able to
# pass on too.
#   pack-release.sh <Orvalen.exe> <ffmpeg build folder> <strip> <zip> <source tar> <OrvalenMerge.exe>
# The ffmpeg build folder is the output folder of build-ffmpeg.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
orvalen=$1 ffmpeg_build=$2 strip=$3 zip=$4 source_tar=$5 console=$6
source_dir=$root/build/ffmpeg-source

stage=$(dirname "$zip")/release-stage
rm -rf "$stage" && mkdir -p "$stage/zip" "$stage/source/orvalen-patches"

dsc=$(compgen -G "$source_dir/ffmpeg_*.dsc" | head -n1)
version=$(<"$ffmpeg_build/version.txt")
upstream=${version#*:}
upstream=${upstream%%-*}
configure_line=$(<"$ffmpeg_build/configure-line.txt")
tree=$source_dir/tree
debian_patches=$(grep -v '^\s*#' "$tree/debian/patches/series" 2>/dev/null | sed '/^\s*$/d' || true)
source_name=$(basename "$source_tar")

# The source artifact: Debian's source package as apt fetched it (upstream
# tarball and its signature, Debian's changes, the .dsc that names both with
# their checksums), this project's patches and the script that built it.
cp "$dsc" "$stage/source/"
for file in $(sed -n '/^Files:/,/^[^ ]/{s/^ [0-9a-f]\{32\} [0-9]\+ //p}' "$dsc"); do
  cp "$source_dir/$file" "$stage/source/"
done
cp "$root"/scripts/ffmpeg-patches/*.patch "$stage/source/orvalen-patches/"
cp "$root/scripts/build-ffmpeg.sh" "$stage/source/"
{
  echo "The source of the ffmpeg.exe in $(basename "$zip")"
  echo
  echo "To unpack the tree that was built (Debian's dpkg-dev provides dpkg-source):"
  echo
  echo "    dpkg-source -x $(basename "$dsc") ffmpeg"
  for p in "$stage"/source/orvalen-patches/*.patch; do
    echo "    patch -d ffmpeg -p1 < orvalen-patches/$(basename "$p")"
  done
  echo
  echo "then, in an empty folder, run ffmpeg's configure with the line below"
  echo "(written for that folder: ffmpeg/configure instead of ./configure) and make."
  echo "build-ffmpeg.sh is the script that did exactly this."
  echo
  echo "    $configure_line"
} >"$stage/source/README.txt"
rm -f "$source_tar"
tar -C "$stage/source" --owner=0 --group=0 --sort=name -cf "$source_tar" .

# The zip: the programs, the README, the page for the console programs,
# both licences and the notice.
cp "$orvalen" "$stage/zip/Orvalen.exe"
"$strip" "$stage/zip/Orvalen.exe"
cp "$console" "$stage/zip/OrvalenMerge.exe"
"$strip" "$stage/zip/OrvalenMerge.exe"
cp "$ffmpeg_build/ffmpeg.exe" "$stage/zip/ffmpeg.exe"
cp "$root/README.md" "$root/docs/merging-every-night.md" "$root/LICENSE" "$stage/zip/"
cp "$tree/COPYING.LGPLv2.1" "$stage/zip/COPYING.LGPLv2.1"
{
  echo "ffmpeg.exe"
  echo "=========="
  echo
  echo "ffmpeg.exe is FFmpeg $upstream, from Debian's source package ffmpeg $version,"
  echo "built as a static Windows program with mingw-w64 by the Orvalen project. It"
  echo "is a separate program: Orvalen does not link it, the merge script that"
  echo "Orvalen writes runs it. Any other Windows build of ffmpeg can replace it:"
  echo "same name, same folder."
  echo
  echo "FFmpeg is licensed under the GNU Lesser General Public License version 2.1"
  echo "or later (COPYING.LGPLv2.1). This build holds no GPL and no nonfree parts"
  echo "and no external library; it holds only what joining MP4 clips needs: the"
  echo "stream copy, and the conversion of G.711 and PCM sound to AAC."
  echo
  echo "Configure line:"
  echo
  echo "    $configure_line"
  echo
  echo "Patches applied to the upstream source:"
  echo
  if [[ -n $debian_patches ]]; then
    while read -r p; do echo "    $p (Debian's, in debian/patches)"; done <<<"$debian_patches"
  fi
  for p in "$root"/scripts/ffmpeg-patches/*.patch; do
    echo "    $(basename "$p") (Orvalen's: $(sed -n 's/^Description: //p' "$p"))"
  done
  echo
  echo "Corresponding source: $source_name,"
  echo "published with this zip (the releases at https://orvalen.github.io/)."
  echo "It holds Debian's source package"
  echo "(the upstream tarball ffmpeg_$upstream.orig.tar.xz with its signature,"
  echo "Debian's changes and the .dsc), Orvalen's patches and the build script,"
  echo "and says in README.txt how to unpack and build it. Debian also keeps its"
  echo "source package at https://snapshot.debian.org/ (package ffmpeg, version"
  echo "$version)."
} >"$stage/zip/ffmpeg-NOTICE.txt"
rm -f "$zip"
(cd "$stage/zip" && cmake -E tar cf "$zip" --format=zip Orvalen.exe OrvalenMerge.exe ffmpeg.exe README.md merging-every-night.md LICENSE COPYING.LGPLv2.1 ffmpeg-NOTICE.txt)
echo "pack-release: $zip ($(stat -c %s "$zip") bytes), $source_tar ($(stat -c %s "$source_tar") bytes)"

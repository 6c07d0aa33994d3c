#!/usr/bin/env bash
# What the release zip must hold for whoever passes it on, and that the
# source artifact beside it is exactly the source that was built.
#   check_release.sh <zip> <source tar> <ffmpeg build folder> <work folder>
# The ffmpeg build folder is the output of build-ffmpeg.sh; the tree it was
# built from is build/ffmpeg-source/tree.
set -euo pipefail
zip=$1 source_tar=$2 ffmpeg_build=$3 work=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
built_tree=$root/build/ffmpeg-source/tree

status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

rm -rf "$work" && mkdir -p "$work/zip" "$work/source"
(cd "$work/zip" && cmake -E tar xf "$zip")
for file in Orvalen.exe OrvalenMerge.exe ffmpeg.exe README.md merging-every-night.md LICENSE COPYING.LGPLv2.1 ffmpeg-NOTICE.txt; do
  [[ -s $work/zip/$file ]] || fail "the zip lacks $file"
done
extra=$(cd "$work/zip" && ls | grep -vxE 'Orvalen.exe|OrvalenMerge.exe|ffmpeg.exe|README.md|merging-every-night.md|LICENSE|COPYING.LGPLv2.1|ffmpeg-NOTICE.txt' || true)
[[ -z $extra ]] || fail "the zip holds more: $extra"
for page in README.md docs/merging-every-night.md; do
  cmp -s "$work/zip/$(basename "$page")" "$root/$page" || fail "the zip's $(basename "$page") is not $page"
done
cmp -s "$work/zip/ffmpeg.exe" "$ffmpeg_build/ffmpeg.exe" || fail "the zip's ffmpeg.exe is not the one built"
# Small enough to mail or to fetch over a slow line: at most 4 MB.
zip_size=$(stat -c %s "$zip")
((zip_size <= 4 * 1024 * 1024)) || fail "the zip holds $zip_size bytes, more than 4 MB"

# The licence that the build's configure line allows: LGPL 2.1 or later only.
configure_line=$(<"$ffmpeg_build/configure-line.txt")
for option in --enable-gpl --enable-nonfree --enable-version3 "--enable-lib[a-z0-9_-]*"; do
  if grep -Eq -- "(^| |')$option([ ']|$)" <<<"$configure_line"; then
    fail "the configure line holds $(grep -Eo -- "$option" <<<"$configure_line" | head -n1): $configure_line"
  fi
done
# What configure made of it: the licence and the libraries it recorded.
config_h=$ffmpeg_build/obj/config.h
if [[ -f $config_h ]]; then
  grep -q '^#define FFMPEG_LICENSE "LGPL version 2.1 or later"$' "$config_h" ||
    fail "configure recorded another licence: $(grep FFMPEG_LICENSE "$config_h")"
  grep -q '^#define CONFIG_GPL 1' "$config_h" && fail "configure enabled GPL parts"
  grep -q '^#define CONFIG_NONFREE 1' "$config_h" && fail "configure enabled nonfree parts"
else
  fail "no $config_h: was ffmpeg.exe built here?"
fi
cmp -s "$work/zip/COPYING.LGPLv2.1" "$built_tree/COPYING.LGPLv2.1" || fail "COPYING.LGPLv2.1 is not ffmpeg's"

# The notice names the version, the exact configure line, every patch and
# where the source is.
notice=$work/zip/ffmpeg-NOTICE.txt
version=$(<"$ffmpeg_build/version.txt")
grep -qF -- "$version" "$notice" || fail "the notice does not name ffmpeg $version"
grep -qxF -- "    $configure_line" "$notice" || fail "the notice lacks the configure line: $configure_line"
grep -qF -- "$(basename "$source_tar")" "$notice" || fail "the notice does not say where the source is"
for p in $(grep -v '^\s*#' "$built_tree/debian/patches/series" | sed '/^\s*$/d') \
         $(cd "$root/scripts/ffmpeg-patches" && ls -- *.patch); do
  grep -qF -- "$p" "$notice" || fail "the notice does not list the patch $p"
done

# The source artifact rebuilds the very tree that was built: Debian's source
# package unpacked with dpkg-source, then the project's patches.
tar -C "$work/source" -xf "$source_tar"
dsc=$(compgen -G "$work/source/ffmpeg_*.dsc" | head -n1 || true)
if [[ -z $dsc ]]; then
  fail "the source artifact has no .dsc"
else
  (cd "$work/source" && dpkg-source -q -x "$(basename "$dsc")" tree >/dev/null 2>&1) || fail "dpkg-source -x failed on the source artifact"
  for p in "$work"/source/orvalen-patches/*.patch; do patch -s -p1 -d "$work/source/tree" <"$p"; done
  diff -r -q --exclude=.orvalen-patches "$work/source/tree" "$built_tree" >"$work/source-diff.txt" ||
    fail "the source artifact differs from the tree that was built: $(head -n5 "$work/source-diff.txt")"
  grep -qxF -- "    $configure_line" "$work/source/README.txt" || fail "the source's README.txt lacks the configure line"
fi

((status == 0)) && echo "the release zip and its source artifact hold what they must"
exit $status

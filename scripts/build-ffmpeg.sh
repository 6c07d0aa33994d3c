#!/usr/bin/env bash
# Builds the ffmpeg.exe that the release zip carries, from Debian's source
# package of ffmpeg, with the mingw-w64 compilers that build Orvalen.
#   build-ffmpeg.sh <x86_64|i686> <output folder>
# The output folder gets ffmpeg.exe, configure-line.txt (the exact configure
# command), version.txt (the Debian source version) and key.txt; when key.txt
# already holds the source version, the patches and the configure line of
# this build, nothing is done. The source itself is fetched once into build/ffmpeg-source, shared
# by the 64-bit and 32-bit builds, and is what the release's source artifact
# is packed from. Neither the source nor the binary is ever committed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=$1 out=$2
source_dir=$root/build/ffmpeg-source

case $arch in
  x86_64 | i686) ;;
  *) echo "build-ffmpeg: unknown architecture $arch" >&2; exit 2 ;;
esac
triple=$arch-w64-mingw32

fetch_source() {
  # apt-get source needs a deb-src entry for the archive of the binary
  # packages, and fetches nothing but the source package.
  if [[ -n $("$root/scripts/add-deb-src.py") ]] || ! apt-cache showsrc ffmpeg 2>/dev/null | grep -q '^Package: ffmpeg'; then
    apt-get update -qq
  fi
  local fetch=$source_dir.part
  rm -rf "$fetch" && mkdir -p "$fetch"
  (cd "$fetch" && apt-get source -qq --download-only ffmpeg >"$fetch.log" 2>&1) ||
    { cat "$fetch.log" >&2; echo "build-ffmpeg: apt-get source ffmpeg failed" >&2; exit 1; }
  rm -f "$fetch.log"
  rm -rf "$source_dir" && mv "$fetch" "$source_dir"
}

# The 64-bit and 32-bit builds share the source: one of them fetches and
# unpacks it while the other waits.
mkdir -p "$root/build"
exec {lock}>"$root/build/ffmpeg-source.lock"
flock "$lock"
dsc=$(compgen -G "$source_dir/ffmpeg_*.dsc" | head -n1 || true)
if [[ -z $dsc ]]; then
  fetch_source
  dsc=$(compgen -G "$source_dir/ffmpeg_*.dsc" | head -n1)
fi
version=$(sed -n 's/^Version: //p' "$dsc")

# The tree that is built: the source package as dpkg-source unpacks it (the
# upstream tarball with Debian's patches applied, exactly what the .dsc, the
# .orig and the .debian tarballs describe), then this project's own patches.
# Unpacked again from those files whenever the project's patches change.
patches=("$root"/scripts/ffmpeg-patches/*.patch)
patches_key=$(cat "${patches[@]}" | sha256sum | cut -d' ' -f1)
tree=$source_dir/tree
if [[ ! -f $tree/.orvalen-patches || $(<"$tree/.orvalen-patches") != "$patches_key" ]]; then
  rm -rf "$tree"
  dpkg-source -q -x "$dsc" "$tree" >/dev/null 2>&1
  for p in "${patches[@]}"; do patch -s -p1 -d "$tree" <"$p"; done
  printf '%s\n' "$patches_key" >"$tree/.orvalen-patches"
fi
flock -u "$lock"

# Only what joining camera clips needs: the concat list and the MP4 clips
# in, MP4 out, files only (no devices, no scaling); the bitstream filters the
# concat demuxer inserts when the clips' streams need them, and the parsers
# of the codecs a camera records. The pictures are always copied. Sound is
# copied too, except the G.711 and plain PCM sound that the MP4 writer
# refuses to copy (src/planning/Mp4SoundCopy.cpp): for that, the decoders of
# those formats, the resampler that fills the gaps between clips and the
# filters ffmpeg puts around it, and the native AAC encoder.
# No GPL or nonfree parts, no external library, no network, nothing found on
# the build machine by itself. The 64-bit build has the x86 assembler
# (NASM): the vector routines of the AAC encoder and of the resampler cut
# the CPU time of a conversion, and link into the static exe without any
# DLL. The 32-bit build stays plain C: 32-bit programs cannot run on the
# machines that build and test Orvalen, so its assembler could be neither
# measured nor tested.
# Windows' headers as of Vista, as for Orvalen: nothing newer is declared, so
# nothing newer is linked. Every program is static and runs with ASLR
# (high-entropy on 64-bit) and DEP, whatever the linker's defaults.
ldflags="-static -Wl,--dynamicbase -Wl,--nxcompat"
[[ $arch == x86_64 ]] && ldflags+=" -Wl,--high-entropy-va"
x86asm=--disable-x86asm
[[ $arch == x86_64 ]] && x86asm=--x86asmexe=nasm
configure=(
  --target-os=mingw32 --arch="$arch" --cross-prefix="$triple-" --cc="$triple-gcc-posix"
  --pkg-config=false --disable-autodetect --disable-everything --disable-network "$x86asm"
  --disable-doc --disable-ffplay --disable-ffprobe --disable-debug
  --disable-avdevice --disable-swscale
  --extra-cflags=-D_WIN32_WINNT=0x0600
  --enable-demuxer=concat,mov --enable-muxer=mp4,mov --enable-protocol=file
  --enable-bsf=h264_mp4toannexb,hevc_mp4toannexb,aac_adtstoasc --enable-parser=h264,hevc,aac
  --enable-decoder=pcm_alaw,pcm_mulaw,pcm_s8,pcm_u8,pcm_s16le,pcm_s16be,pcm_s24le,pcm_s24be,pcm_s32le,pcm_s32be,pcm_f32le,pcm_f32be,pcm_f64le,pcm_f64be
  --enable-encoder=aac --enable-filter=aresample,aformat,anull
  --extra-ldflags="$ldflags"
)
# As a shell takes it: only the arguments with spaces are quoted.
configure_line=./configure
for arg in "${configure[@]}"; do
  [[ $arg == *' '* ]] && arg="'$arg'"
  configure_line+=" $arg"
done
key="ffmpeg $version
patches $patches_key
$configure_line"

if [[ -f $out/ffmpeg.exe && -f $out/key.txt && $(<"$out/key.txt") == "$key" ]]; then
  exit 0
fi

echo "build-ffmpeg: building ffmpeg $version for $arch"
started=$SECONDS
rm -rf "$out" && mkdir -p "$out/obj"
(
  cd "$out/obj"
  "$tree/configure" "${configure[@]}" >configure.log 2>&1 ||
    { tail -n 30 configure.log ffbuild/config.log >&2; exit 1; }
  make -j "$(nproc)" >make.log 2>&1 || { tail -n 40 make.log >&2; exit 1; }
)
"$triple-strip" -o "$out/ffmpeg.exe" "$out/obj/ffmpeg.exe"
printf '%s\n' "$configure_line" >"$out/configure-line.txt"
printf '%s\n' "$version" >"$out/version.txt"
printf '%s\n' "$key" >"$out/key.txt"
echo "build-ffmpeg: ffmpeg.exe for $arch built in $((SECONDS - started)) s"

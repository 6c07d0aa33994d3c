#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine (as root),
# and fetches the real Windows ffmpeg.exe that the end-to-end tests run.
# The ffmpeg.exe of the release is built from source by the Windows builds
# (scripts/build-ffmpeg.sh): dpkg-dev unpacks Debian's source package, and
# ffmpeg's configure, with everything external turned off, needs nothing but
# the mingw-w64 compilers, NASM for its x86 assembler, make and a shell.
# Does nothing that is already done.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake make g++ googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64
  wine wine64 xvfb x11-utils imagemagick ffmpeg hyperfine locales python3 strace
  clang libclang-rt-14-dev
  dpkg-dev patch xz-utils nasm
  g++-aarch64-linux-gnu qemu-user-static
  # VisualOn's AAC encoder (voaacenc) for the rebuild's clips and benches.
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-bad
  # qtdemux, a second reader of joined videos and time-lapses beside
  # ffmpeg, driven from the system's Python (faad, its AAC decoder, is in
  # plugins-bad).
  gstreamer1.0-plugins-good python3-gi python3-gst-1.0 gir1.2-gstreamer-1.0
  btrfs-progs
  # The Debian packages of orvalen-merge: their checks (lintian), their
  # units (systemd-analyze verify) and their manual page (man).
  lintian systemd man-db
  # The test file system that loses at a cut what was not made durable.
  libfuse3-dev fuse3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
# Node.js may come from outside Debian's packages; only its npm is needed.
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # With recommends: Wine brings its own fonts (Tahoma among them) that way.
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# A real ffmpeg.exe for the end-to-end tests; it lives in the build folder
# and is never committed.
tools=$root/build/tools
if [[ ! -x $tools/ffmpeg.exe ]]; then
  mkdir -p "$tools"
  (cd "$tools" && npm pack --loglevel=error @ffmpeg-installer/win32-x64@4.1.0 >/dev/null \
     && tar xzf ffmpeg-installer-win32-x64-4.1.0.tgz package/ffmpeg.exe \
     && mv package/ffmpeg.exe . && rm -rf package ffmpeg-installer-win32-x64-4.1.0.tgz \
     && chmod +x ffmpeg.exe) || { echo "setup: could not fetch ffmpeg.exe from the npm registry" >&2; exit 1; }
fi

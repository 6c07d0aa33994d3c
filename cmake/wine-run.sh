#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the build's own prefix.
# CTest calls this as the cross-compiling emulator, from inside the build tree.
set -euo pipefail
exe=$1; shift
build=${ORVALEN_BUILD_DIR:-}
if [[ -z $build ]]; then
  # The exe lives somewhere below the build folder, which holds CMakeCache.txt.
  build=$(dirname "$(readlink -f "$exe")")
  while [[ $build != / && ! -f $build/CMakeCache.txt ]]; do build=$(dirname "$build"); done
fi
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
exec wine "$exe" "$@"

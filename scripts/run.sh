#!/usr/bin/env bash
# Builds the Windows exe and starts it under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$(nproc)" --target Orvalen
exe=$root/build/win64/src/ui/Orvalen.exe
if [[ ! -f $exe ]]; then
  echo "run: the window is not built yet; the core and its tests are (scripts/test.sh)"
  exit 0
fi
# Wine spells Windows names in the host's locale; without one, non-ASCII
# folder names cannot be opened.
export LANG=${LANG:-C.UTF-8}
source "$root/scripts/wine-env.sh" "$root/build/win64"
# ffmpeg.exe is looked for in the folder that is current at start.
cd "$root/build/tools"
wine "$exe"

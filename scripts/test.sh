#!/usr/bin/env bash
# Builds every configuration and runs every test: the portable core natively
# (plain and with ASan+UBSan), the Windows build under Wine, and the 32-bit
# Windows build, which is only compiled and linked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"
jobs=$(nproc)

for preset in native native-asan win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

ctest --preset native -j "$jobs"
ctest --preset native-asan -j "$jobs"

# Wine spells Windows names in the host's locale: non-ASCII names need a
# UTF-8 one, and the tests expect the code pages that C.UTF-8 gives
# (ANSI 1252, OEM 437); the Russian run sets its own.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
source "$root/scripts/wine-env.sh" "$root/build/win64"
ctest --preset win64

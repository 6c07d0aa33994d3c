#!/usr/bin/env bash
# Builds every configuration and runs every test: the portable core natively
# (plain and with ASan+UBSan), the static Linux console program for x86_64
# and for aarch64 (under qemu-user) with their tarballs and Debian packages,
# the Windows build under Wine, and the 32-bit Windows build, which
# is only compiled and linked. Ends with the list of
# skipped tests and their reasons.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cd "$root"
jobs=$(nproc)

for preset in native native-asan linux-x86_64 linux-aarch64 win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

# Every test program adds the tests it skipped, with the reason, to this file.
export ORVALEN_SKIP_LOG=$root/build/skipped-tests.txt
: >"$ORVALEN_SKIP_LOG"
failed=()
ctest --preset native -j "$jobs" || failed+=(native)
ctest --preset native-asan -j "$jobs" || failed+=(native-asan)
ctest --preset linux-x86_64 || failed+=(linux-x86_64)
ctest --preset linux-aarch64 || failed+=(linux-aarch64)

# Wine spells Windows names in the host's locale: non-ASCII names need a
# UTF-8 one. Each Windows test sets the locale it expects for itself.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
source "$root/scripts/wine-env.sh" "$root/build/win64"
# A test under Wine now and then fails for Wine's own timing (a window that
# Wine is slow to show): the failed ones run once more, and those that pass
# only then are named at the end, never passed over in silence.
second_run=()
if ! ctest --preset win64 --output-on-failure; then
  mapfile -t second_run < <(cut -d: -f2 "$root/build/win64/Testing/Temporary/LastTestsFailed.log")
  echo "Running the failed Windows tests once more: ${second_run[*]}"
  ctest --preset win64 --rerun-failed --output-on-failure || failed+=(win64)
fi

echo
if [[ -s $ORVALEN_SKIP_LOG ]]; then
  echo "Skipped tests (program, test: reason):"
  sort -u "$ORVALEN_SKIP_LOG" | while IFS=$'\t' read -r program test reason; do
    echo "  $program, $test: $reason"
  done
else
  echo "No test was skipped."
fi
if ((${#second_run[@]})) && [[ ! " ${failed[*]} " == *" win64 "* ]]; then
  echo "Passed only on a second run under Wine: ${second_run[*]}"
fi
if ((${#failed[@]})); then
  echo "Failed: ${failed[*]}"
  exit 1
fi

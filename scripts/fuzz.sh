#!/usr/bin/env bash
# Runs the property checks of tests/fuzz under libFuzzer for a while:
#   scripts/fuzz.sh [seconds per check, default 600] [check...]
# Every check when none is named; two checks run at a time. New inputs and
# crashes go to build/fuzz/runs, never into the committed corpus; a crash
# makes the script fail. To keep new inputs, merge them into the corpus
# (the command is printed at the end).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
checks=("${@:2}")
((${#checks[@]})) || checks=(clip_path concat_entry script_line merge_run date_time mp4_boxes aac_frame moov_join)
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

runs=$root/build/fuzz/runs
bin=$root/build/fuzz/tests/fuzz
mkdir -p "$runs"
run_check() {
  local check=$1
  mkdir -p "$runs/$check"
  # Inputs of any length up to 1 KiB from the start: a whole run needs
  # many clips, which the fuzzer's slowly growing length limit holds back.
  "$bin/fuzz_$check" -max_total_time="$seconds" -max_len=1024 -len_control=0 -print_final_stats=1 \
    -artifact_prefix="$runs/$check-" \
    "$runs/$check" "$root/tests/fuzz/corpus/$check" >"$runs/$check.log" 2>&1
}
pids=()
for check in "${checks[@]}"; do
  run_check "$check" &
  pids+=($!)
  if ((${#pids[@]} == 2)); then
    wait "${pids[0]}" || true
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

failed=0
for check in "${checks[@]}"; do
  stats=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$runs/$check.log" | tail -1 || true)
  execs=$(grep -E '^stat::number_of_executed_units' "$runs/$check.log" | awk '{print $2}' || true)
  if compgen -G "$runs/$check-*" >/dev/null; then
    failed=1
    echo "$check: FOUND A FAULT: $(ls "$runs/$check"-*) (see $runs/$check.log)"
  else
    echo "$check: ${execs:-?} executions, ${stats:-no final line, see $runs/$check.log}"
  fi
done
echo "To keep new inputs: $bin/fuzz_CHECK -merge=1 tests/fuzz/corpus/CHECK $runs/CHECK"
exit $failed

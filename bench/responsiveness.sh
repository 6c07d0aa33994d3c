#!/usr/bin/env bash
# Measures, under Wine on a virtual display, the longest time Orvalen's
# window takes to answer a message while it works: responsiveness_probe.exe
# starts the real Orvalen.exe, sends its window WM_NULL every 20 ms, and
# meanwhile drives source Browse through the real folder dialog on a tree
# of DAYS days of one-minute clips (70 days: 100,800 clips, each a copy of
# the tests' small ffmpeg clip, plus 10% other files), then Run, until the
# program has ended. Windows marks a window "Not Responding" after 5 s
# without an answer; the goal is at most 250 ms in both phases.
#   bench/responsiveness.sh            (builds what it needs first)
# DAYS (default 70), RUNS (default 3) and WIN_BUILD (default build/win64)
# choose what is measured; CAMERAS (default Porch; for example
# Porch,Garage,Drive,Yard) and GAPS (default 0: none; 160 leaves a gap
# about every 160 minutes) give the tree several cameras, each DAYS days,
# whose clips fall into runs of varied length (4 cameras of 19 days with
# gaps every 160 minutes: about 99,500 clips in about 600 runs);
# ORVALEN_EXE (a host path) measures another build of Orvalen.exe, such as
# one of an earlier commit, with the same probe.
# Prints each run's figures, then the median per phase. The merge script
# that Run starts is ended with Wine at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
win_build=${WIN_BUILD:-build/win64}
days=${DAYS:-70}
runs=${RUNS:-3}
cameras=${CAMERAS:-Porch}
gaps=${GAPS:-0}

cmake --preset win64 -B "$win_build" -DORVALEN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$win_build" -j2 --target Orvalen responsiveness_probe orvalen_ffmpeg_standin >/dev/null
win_build=$(cd "$win_build" && pwd)
orvalen_exe=$(realpath "${ORVALEN_EXE:-$win_build/src/ui/Orvalen.exe}")

work=$win_build/responsiveness
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work/start"
clips=$(python3 bench/make-clip-tree.py "$work/tree" "$days" --clip tests/collect/clips/ffmpeg-clip.mp4 \
  --cameras "$cameras" --gaps "$gaps" --count)
# Run checks that ffmpeg.exe is in the folder Orvalen starts in; this one
# joins nothing and succeeds.
cp "$win_build/tests/ui/ffmpeg_standin.exe" "$work/start/ffmpeg.exe"

windows_path() { local p=${1//\//\\}; echo "Z:$p"; }

echo "== $clips clips in $days days of $cameras; longest answer of the window per phase, in ms"
results=$work/results.txt
: >"$results"
for run in $(seq "$runs"); do
  rm -rf "$work/temp"
  mkdir -p "$work/temp"
  # In a subshell: wine-env.sh's exit trap stops Wine, and with it the
  # merge script that Run started, which under Wine waits at "pause".
  out=$(
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
    source scripts/wine-env.sh "$win_build"
    wine "$win_build/bench/responsiveness_probe.exe" "$(windows_path "$orvalen_exe")" \
      "$(windows_path "$work/start")" "$(windows_path "$work/temp")" "$(windows_path "$work/tree")" \
      "$clips" | tr -d '\r'
  )
  echo "run $run: $(echo "$out" | tr '\n' ' ')"
  echo "$out" >>"$results"
done
python3 - "$results" <<'PY'
import statistics, sys
phases = {}
took = {}
for line in open(sys.argv[1]):
    fields = dict(kv.split("=") for kv in line.split())
    phases.setdefault(fields["phase"], []).append(float(fields["longest_ms"]))
    took.setdefault(fields["phase"], []).append(float(fields.get("took_ms", "nan")))
for phase, values in phases.items():
    median = statistics.median(values)
    print("%-7s median longest answer %8.0f ms  (%.1fx the goal of 250 ms), median phase %8.0f ms"
          % (phase, median, median / 250, statistics.median(took[phase])))
PY

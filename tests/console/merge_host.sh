# Sourced by the console program's end-to-end scripts that run on either
# host, after `set -euo pipefail`:
#   source merge_host.sh wine <wine-run.sh> <OrvalenMerge.exe> <ffmpeg.exe> <ffmpeg-seams.exe> <work dir>
#   source merge_host.sh native <orvalen-merge> <ffmpeg> <ffmpeg-seams.sh> <work dir>
# Makes the work folder afresh, with the program (and under Wine the
# ffmpeg.exe beside it, as the zip places it) and the stand-in ffmpeg
# ($seams) in it, and gives:
#   hostpath PATH      the path as the program takes it
#   merge ARGS...      runs the program: its output in $out, its status in $code
#   fail TEXT          counts a failure of the case in $case ($status is 1)
#   expect_code N, expect_line TEXT, expect_no_line TEXT
#   skip_case REASON   says that $case is skipped, and logs it in ORVALEN_SKIP_LOG
#   $test_name         the name the skips are logged under
host=$1
shift
if [[ $host == wine ]]; then
  wine_run=$1 merge_exe=$2 ffmpeg_exe=$3 seams_exe=$4 work=$5
else
  merge_exe=$1 ffmpeg_exe=$2 seams_exe=$3 work=$4
fi
test_name=${test_name:-$(basename "$0" .sh)}

rm -rf "$work"
mkdir -p "$work/program" "$work/temp"
if [[ $host == wine ]]; then
  program=$work/program/OrvalenMerge.exe
  cp "$merge_exe" "$program"
  cp "$ffmpeg_exe" "$work/program/ffmpeg.exe"
  seams=$work/program/ffmpeg-seams.exe
  cp "$seams_exe" "$seams"
  hostpath() { local path=$1; echo "Z:${path//\//\\}"; }
  # The copy runs in the prefix of the build that made the program.
  if [[ -z ${ORVALEN_BUILD_DIR:-} ]]; then
    ORVALEN_BUILD_DIR=$(dirname "$(readlink -f "$merge_exe")")
    while [[ $ORVALEN_BUILD_DIR != / && ! -f $ORVALEN_BUILD_DIR/CMakeCache.txt ]]; do
      ORVALEN_BUILD_DIR=$(dirname "$ORVALEN_BUILD_DIR")
    done
  fi
  export ORVALEN_BUILD_DIR
  run_program() { "$wine_run" "$program" "$@"; }
else
  program=$work/program/orvalen-merge
  cp "$merge_exe" "$program"
  seams=$work/program/ffmpeg-seams
  cp "$seams_exe" "$seams"
  # The program finds ffmpeg on PATH: the one named first.
  ln -s "$(readlink -f "$ffmpeg_exe")" "$work/program/ffmpeg"
  ffmpeg_exe=$work/program/ffmpeg
  export PATH=$work/program:$PATH
  hostpath() { echo "$1"; }
  export TMPDIR=$work/temp
  emulator=${ORVALEN_EMULATOR:-}
  run_program() { $emulator "$program" "$@"; }
fi

status=0
case=setup
fail() {
  echo "FAIL ($case): $*" >&2
  status=1
}

merge() {
  set +e
  out=$(run_program "$@" 2>&1 | tr -d '\r')
  code=$?
  set -e
  printf '%s\n' "$out" | sed "s/^/  [$case] /"
}

expect_code() { [[ $code == "$1" ]] || fail "exit status $code, expected $1"; }
expect_line() { grep -qF -- "$1" <<<"$out" || fail "no line with: $1"; }
expect_no_line() { ! grep -qF -- "$1" <<<"$out" || fail "a line with: $1"; }

skip_case() {
  echo "skipped: $case ($1)"
  if [[ -n ${ORVALEN_SKIP_LOG:-} ]]; then printf '%s\t%s\t%s\n' "$test_name" "$case" "$1" >>"$ORVALEN_SKIP_LOG"; fi
}

# A clip's pictures, counted by ffprobe.
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }

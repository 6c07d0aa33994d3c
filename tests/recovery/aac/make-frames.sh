#!/usr/bin/env bash
# Makes the AAC frames the frame reader's tests read: short ADTS streams
# (each frame with a 7-byte header that holds its length) from two
# encoders, Debian's ffmpeg (native AAC encoder) and VisualOn's through
# GStreamer's voaacenc. The sound mixes a tone, noise and clicks, so that
# the encoders use short windows, noise bands, TNS and, in stereo,
# intensity and M/S. The tests rely on these files; run again only to
# renew them.
set -euo pipefail
cd "$(dirname "$0")"
# One second: a tone, noise and a click every 0.3 s, with the
# right channel a quieter copy of the left plus its own noise.
sound() { # rate channels
  local expr="0.3*sin(2*PI*440*t)+0.2*(random(0)-0.5)+0.9*lt(mod(t\,0.3)\,0.004)"
  if [ "$2" = 2 ]; then expr="$expr|0.2*sin(2*PI*440*t)+0.15*(random(1)-0.5)+0.5*lt(mod(t\,0.3)\,0.004)"; fi
  echo "-f lavfi -i aevalsrc=$expr:s=$1:d=1"
}
ff() { # name rate channels bitrate coder options...
  local name=$1 rate=$2 channels=$3 bitrate=$4 coder=$5
  shift 5
  # shellcheck disable=SC2046
  ffmpeg -v error -y $(sound "$rate" "$channels") -c:a aac -aac_coder "$coder" -b:a "$bitrate" "$@" \
    -fflags +bitexact -flags +bitexact -f adts "$name.aac"
}
ff ff-twoloop-stereo-48k-128k 48000 2 128k twoloop -aac_ms 1 -aac_is 1 -aac_pns 1 -aac_tns 1
ff ff-twoloop-stereo-44k-48k 44100 2 48k twoloop -aac_ms 1 -aac_is 1 -aac_pns 1 -aac_tns 1
ff ff-twoloop-stereo-16k-24k 16000 2 24k twoloop -aac_ms 0 -aac_is 1 -aac_pns 1 -aac_tns 0
ff ff-fast-mono-8k-24k 8000 1 24k fast -aac_pns 1 -aac_tns 1
ff ff-fast-stereo-48k-192k 48000 2 192k fast -aac_ms 1 -aac_is 0 -aac_pns 0 -aac_tns 1
ff ff-twoloop-mono-16k-32k 16000 1 32k twoloop -aac_pns 0 -aac_tns 0
vo() { # name rate channels bitrate
  # shellcheck disable=SC2046
  ffmpeg -v error -y $(sound "$2" "$3") -f s16le - |
    gst-launch-1.0 -q fdsrc fd=0 ! rawaudioparse format=pcm pcm-format=s16le sample-rate="$2" num-channels="$3" ! \
      voaacenc bitrate="$4" ! aacparse ! audio/mpeg,stream-format=adts ! filesink location="$1.aac"
}
vo vo-stereo-48k-128k 48000 2 128000
vo vo-stereo-44k-64k 44100 2 64000
vo vo-mono-16k-32k 16000 1 32000
vo vo-mono-8k-16k 8000 1 16000

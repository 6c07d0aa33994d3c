#!/usr/bin/env bash
# The console program over a source folder with links in it, on either
# host (the arguments of merge_host.sh): a folder or a clip that is a link
# leading out of the source is left out and named, and nothing outside is
# joined; links that stay inside are followed. Under Wine the links are
# made on the Linux side (Wine makes no Windows links), and Wine shows a
# link to a folder as a link but a link to a file as a plain file.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
source "$here/merge_host.sh" "$@"

clip=$work/clip.mp4
ffmpeg -v error -f lavfi -i testsrc=duration=3:size=160x120:rate=10 -f lavfi -i sine=duration=3 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$clip"
# Outside: a clip that must never be joined, of another length, so that
# a video that held it would show it.
outside_clip=$work/outside-clip.mp4
ffmpeg -v error -f lavfi -i testsrc=duration=5:size=160x120:rate=10 -f lavfi -i sine=duration=5 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$outside_clip"

# The source: Porch with two clips of its own, an hour folder that is a
# link out and a clip that is a link out; Gate, whose hour folder is a link
# to a dot folder inside the source (which the search never enters by
# itself) holding a clip and a link to a clip of Porch. "night-old" lies
# beside the source, with a name that begins with the source's.
night=$work/night
mkdir -p "$night/Porch/2019Y07M18D08H" "$night/.store/2019Y07M18D10H" "$night/Gate" \
  "$work/outside/2019Y07M18D09H" "$work/night-old/2019Y07M18D11H"
cp "$clip" "$night/Porch/2019Y07M18D08H/58M00S.mp4"
cp "$clip" "$night/Porch/2019Y07M18D08H/59M00S.mp4"
cp "$clip" "$night/.store/2019Y07M18D10H/00M00S.mp4"
ln -s "$night/Porch/2019Y07M18D08H/58M00S.mp4" "$night/.store/2019Y07M18D10H/01M00S.mp4"
ln -s ../.store/2019Y07M18D10H "$night/Gate/2019Y07M18D10H"
cp "$outside_clip" "$work/outside/2019Y07M18D09H/00M00S.mp4"
cp "$outside_clip" "$work/outside/2019Y07M18D09H/01M00S.mp4"
cp "$outside_clip" "$work/night-old/2019Y07M18D11H/00M00S.mp4"
ln -s ../../outside/2019Y07M18D09H "$night/Porch/2019Y07M18D09H"
ln -s "$work/night-old/2019Y07M18D11H" "$night/Porch/2019Y07M18D11H"
# The source itself reached through a link: its links are measured
# against the folder it leads to.
ln -s night "$work/night-link"
file_links=yes
if [[ $host == wine ]]; then file_links=no; fi
# Porch's video is named after its first clip, left out or not.
porch_video=Gate_2019_07_18_175800.mp4
if [[ $file_links == yes ]]; then
  ln -s ../../../outside/2019Y07M18D09H/01M00S.mp4 "$night/Porch/2019Y07M18D08H/57M00S.mp4"
  porch_video=Gate_2019_07_18_175700.mp4
fi
find "$night/" "$work/outside" "$work/night-old" -name '*.mp4' -exec touch -h -d '2 hours ago' {} +

for source in night night-link; do
  case="links below the source ($source)"
  src=$work/$source
  rm -rf "$work/out"
  mkdir -p "$work/out"
  merge "$(hostpath "$src")" "$(hostpath "$work/out")"
  expect_code 0
  # Gate comes first and names every video.
  expect_line "Gate_2019_07_18_190000.mp4: 2 clips, 6 s ... made in"
  expect_line "$porch_video: 2 clips, 6 s ... made in"
  expect_line "left out: $(hostpath "$src/Porch/2019Y07M18D09H") (a link out of the folder)"
  expect_line "left out: $(hostpath "$src/Porch/2019Y07M18D11H") (a link out of the folder)"
  if [[ $file_links == yes ]]; then
    expect_line "left out: $(hostpath "$src/Porch/2019Y07M18D08H/57M00S.mp4") (a link out of the folder)"
    expect_line "2 made, 0 skipped, 0 left for next time, 0 failed; 1 clip left out."
  else
    expect_line "2 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out."
  fi
  expect_no_line "2019Y07M18D09H/00M00S"
  expect_no_line "2019Y07M18D11H/00M00S"
  [[ $(ls "$work/out" | sort | tr '\n' ' ') == "$porch_video Gate_2019_07_18_190000.mp4 " ]] ||
    fail "the target holds $(ls "$work/out")"
  # 2 clips of 30 pictures each: none of the outside clips' 50.
  for video in "$work/out"/*.mp4; do
    [[ $(frames "$video") == 60 ]] || fail "$video has $(frames "$video") pictures, not 60"
  done
done
if [[ $file_links == no ]]; then
  case="a clip that is a link out"
  skip_case "Wine shows a Linux link to a file as a plain file, and makes no Windows links"
fi

case="links out with --left-out stop"
mkdir -p "$work/out-stop"
merge "$(hostpath "$night")" "$(hostpath "$work/out-stop")" --left-out stop
if [[ $file_links == yes ]]; then
  expect_code 1
  expect_line "left out: $(hostpath "$night/Porch/2019Y07M18D08H/57M00S.mp4") (a link out of the folder)"
  expect_line "Nothing joined: some clips would be left out (--left-out stop)."
  [[ -z $(ls "$work/out-stop") ]] || fail "--left-out stop wrote $(ls "$work/out-stop")"
else
  # A folder left out holds no clip that the Run knows of.
  expect_code 0
  expect_line "2 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out."
fi

exit $status

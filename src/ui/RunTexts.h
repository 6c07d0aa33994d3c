#pragma once
// What the window says about the clips that Run leaves out, merges cut
// short or rebuilt, and why it refuses a Run: its messages, built on the
// statements both front ends make (RunStatements) with the window's way
// out.
#include "ClipCheck.h"
#include "RunStatements.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// The clips left out as the question Run asks before it merges without
// them lists them, in list order; `total` counts every clip of the list.
// Lines are separated by CR LF, as Windows texts are:
//   {n} of {total} clips cannot be merged and will be left out:
//   (empty line)
//   {path} ({reason})      one line each for the first 10
//   and {m} more           when there are more
std::u16string LeftOutListText(const std::vector<LeftOutClip>& leftOut, std::size_t total);

// The question Run asks when some clips are left out, cut short or
// rebuilt (a Run of whole clips asks none); OK merges every clip that is
// not left out. With no clip cut short or rebuilt it is LeftOutListText,
// an empty line and "Press OK to merge the other clips.". Otherwise it has
// a section for each kind there is, in this order, with an empty line
// between them: the clips left out as LeftOutListText lists them, then
//   {c} of {total} clips are cut short and will be merged with what they hold:
//   (empty line)
//   {path} (cut short: {kept} of {whole} s kept)   one line each for the first 10
//   and {m} more                                   when there are more
// then
//   {r} of {total} clips lost their index when the camera's power went and will be merged as rebuilt from a
//   neighbouring clip of the same camera:
//   (empty line)
//   {path} (rebuilt: {kept} of {whole} s)          ", " and SoundSilentText before the ")" when some
//                                                  of its sound is silence
//   and {m} more
// and last
//   (empty line)
//   Press OK to merge the other clips.    when some are left out
//   Press OK to merge the clips.          when none is
// The whole length (of a rebuilt clip: of the clip it is rebuilt from) is
// rounded to the second, the part kept rounded down (up to the whole), so
// that a clip that lacks a moment never reads as whole.
std::u16string RunQuestion(const std::vector<LeftOutClip>& leftOut, const std::vector<CutShortClip>& cutShort,
                           const std::vector<RebuiltCutClip>& rebuilt, std::size_t total);

// The error when every clip of the list is left out, with the same lines:
//   None of the {n} clips can be merged:
//   (empty line)
//   {path} ({reason})      one line each for the first 10
//   and {m} more           when there are more
std::u16string NoneMergeableMessage(const std::vector<LeftOutClip>& leftOut);

// The window's error when the videos need more room than the target's
// drive has: NoSpaceText, an empty line, then
//   Choose a target folder on a drive with more free space, or a source
//   folder with fewer clips.                                       (one line)
std::u16string NoSpaceMessage(std::uint64_t needed, std::uint64_t free, const std::u16string& target);

// The error when a planned video is larger than the largest file of the
// target's file system (4 GiB - 1 on FAT32), so that ffmpeg would stop
// part-way through it:
//   The video "{video}" would take {size}, but the target folder is on a
//   {fileSystem} drive, where a file must be smaller than {largest + 1}.
//                                                                  (one line)
//   (empty line)
//   Choose a shorter Longest video, or a target folder on a drive formatted
//   as NTFS or exFAT.                                              (one line)
// A size is in gigabytes of 1024^3 bytes with one decimal and in bytes,
// "6.0 GB (6,442,450,944 bytes)"; the video's gigabytes are rounded up, so
// that a video over the limit never reads as smaller than it.
std::u16string OversizedVideoMessage(const std::u16string& video, std::uint64_t size, const std::u16string& fileSystem,
                                     std::uint64_t largestFile);

} // namespace orvalen

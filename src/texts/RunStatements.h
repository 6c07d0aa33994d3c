#pragma once
// What both front ends say about a Run in the same words: the reason a clip
// is left out, and the statements of a Run refused because a video is too
// large for the target's file system or the videos need more room than its
// drive has. Each front end adds its own way out (the window's in
// src/ui/RunTexts, the console's in src/console/MergeTexts).
#include "ClipCheck.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvalen {

// The word the message gives for a condition: "missing", "empty",
// "unreadable", "damaged", "a line break in its name", "a link out of the
// folder", "cut short" ("intact" for an intact clip, which is never
// listed).
std::u16string_view ReasonWord(ClipCondition condition);

// How much of a clip cut short is kept, "cut short: {kept} of {whole} s
// kept", and of a rebuilt clip, "rebuilt: {kept} of {whole} s": the whole
// length rounded to the second, the part kept rounded down (up to the
// whole), so that a clip that lacks a moment never reads as whole.
std::u16string CutShortText(const ClipLength& length);
std::u16string RebuiltKeptText(const ClipLength& length);

// What a rebuilt clip says of its sound when some of it is silence:
// "sound silent" when none of its own is kept, else "sound silent after
// {s} s", the seconds of its own sound kept before the silence.
std::u16string SoundSilentText(const RebuiltCutClip& clip);

// Sizes are in gigabytes of 1024^3 bytes with one decimal and in bytes,
// "6.0 GB (6,442,450,944 bytes)"; what a Run needs is rounded up, so that a
// size over a limit never reads as smaller than it, the rest to the nearest
// tenth.

// That a video is too large for the target's file system:
//   The video "{video}" would take {size}, but the target folder is on a
//   {fileSystem} drive, where a file must be smaller than {largest + 1}.
//                                                                  (one line)
std::u16string OversizedVideoText(const std::u16string& video, std::uint64_t size, const std::u16string& fileSystem,
                                  std::uint64_t largestFile);

// That the videos a Run writes need more room than the target's drive has:
//   The videos would take {needed}, but the drive of the target folder
//   "{target}" has only {free} free.                               (one line)
std::u16string NoSpaceText(std::uint64_t needed, std::uint64_t free, const std::u16string& target);

} // namespace orvalen

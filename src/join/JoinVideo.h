#pragma once
// A video joined by the program itself from clips on disk: their tables
// read, the plan made (JoinPlan), then "ftyp", "moov" and one "mdat" box
// written, each clip's data copied (or shared) into it by the system.
#include "AppError.h"
#include "ClipCondition.h"
#include "ClipTables.h"

#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// A clip's tables as a join reads them from its file, or why not: its
// condition is Unreadable when the file cannot be opened (`error` says
// what failed) or read, Damaged (or CutShort) when its top-level boxes do
// not tile it or it has no "ftyp" or "moov" box; Intact without tables
// for a form a join by itself does not know (fragments, or ClipTablesOf's
// refusal).
struct ClipTablesRead {
    ClipCondition condition = ClipCondition::Intact;
    std::optional<ClipTables> tables;
    std::optional<AppError> error;
};

// The clip's "ftyp" and "moov" boxes, found by the room's walk over its
// top-level boxes and read whole.
ClipTablesRead ReadClipTables(const std::u16string& path);

// The tables of a clip's sound encoded to AAC by ffmpeg (SoundTablesOf).
std::optional<ClipTables> ReadSoundTables(const std::u16string& path);

// A clip's tables for a join: with `soundPath`, those of its sound encoded
// there added (WithEncodedSound); none, with why, when either cannot be
// read.
ClipTablesRead ReadJoinTables(const std::u16string& path, const std::u16string& soundPath);

// The same of a whole file in memory (a rebuilt clip, before it is
// written).
std::optional<ClipTables> ClipTablesOfFile(std::string_view file);

struct OwnJoin {
    std::vector<std::u16string> paths;
    std::vector<ClipTables> clips;
};

// The clips' tables, when the program can join them itself: every clip
// read and planned (PlanJoin) without a file written. None sends the
// video to ffmpeg, as do clips whose sound must be encoded first.
std::optional<OwnJoin> PrepareOwnJoin(std::vector<std::u16string> paths);

// What the video adds to the drive of `folder` when it is written there
// and that drive shares the clips' blocks: its boxes, the zeros that align
// each clip, and each clip's last block, which may be copied. None when
// the drive cannot share them, and the video takes its whole size.
std::optional<std::uint64_t> SharedJoinSize(const OwnJoin& join, const std::u16string& folder);

// Writes the video to `target`, which must not exist; false when the stop
// was asked between two clips (the partial file stays for the caller to
// remove). Raises AppError when a file cannot be made, read or written, or
// a clip is no longer the size it was read at.
bool WriteOwnJoin(const OwnJoin& join, const std::u16string& target, std::stop_token stop);

// The same from the tables that a Run planned the video by, with the path
// that each clip is read at now, one a clip, and for clips whose sound was
// encoded (ClipTables::soundFile) the path of that sound, at the same place.
bool WriteOwnJoin(std::span<const std::u16string> paths, std::span<const ClipTables> clips,
                  const std::u16string& target, std::stop_token stop,
                  std::span<const std::u16string> soundPaths = {});

} // namespace orvalen

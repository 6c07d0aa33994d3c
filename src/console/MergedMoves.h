#pragma once
// The clips of a made video moved out of the source folder
// (--move-merged DIR), only once the video is verified against them
// (VideoVerify) and only the clips that are in it. Each move is a rename
// within one file system, so a clip is always either where it was or in
// DIR; the moves of a video are written down first (MoveNote, in the
// target beside the lock), and a run stopped among them is finished by the
// next.
#include "MergePlan.h"
#include "MoveTexts.h"
#include "VideoVerify.h"

#include <cstddef>
#include <span>
#include <string>

namespace orvalen {

// Why DIR cannot take the clips of `source`, asked before anything is
// joined; `probe` also renames a file between them (writes, so not in a
// dry run).
MoveRefusal RefuseMoveFolder(const std::u16string& source, const std::u16string& dir, bool probe);

class MergedMoves {
public:
    MergedMoves(const std::u16string& source, const std::u16string& dir, const std::u16string& target);

    // Finishes the moves that a stopped run wrote down, with their line.
    void FinishStoppedMoves();

    // What the video's clips hold (those merged, not those left out), read
    // before the join; a rebuilt clip as its copy in `runFolder`.
    ClipsHeld CountClips(const PlannedList& list, std::span<const PlanItem> items,
                         const std::u16string& runFolder) const;

    // The written video against its clips; the clips are counted kept
    // when it does not verify.
    VideoVerdict Verify(const std::u16string& video, const PlannedList& list, std::span<const PlanItem> items,
                        const ClipsHeld& clips);

    // Moves the clips of a verified video: ", 120 clips moved".
    std::u16string Move(const PlannedList& list, std::span<const PlanItem> items);

    // ", 120 clips to be moved", of a dry run.
    std::u16string ToBeMoved(const PlannedList& list, std::span<const PlanItem> items) const;

    std::size_t Moved() const { return moved_; }
    std::size_t Kept() const { return kept_; }

private:
    void CarryOut(const struct MoveNote& note, std::size_t& moved, std::size_t& kept) const;

    std::u16string source_;
    std::u16string dir_;
    std::u16string note_;
    std::size_t moved_ = 0;
    std::size_t kept_ = 0;
};

} // namespace orvalen

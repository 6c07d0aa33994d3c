#include "MergedMoves.h"

#include "AppError.h"
#include "ConsoleHost.h"
#include "FileBytes.h"
#include "MoveHost.h"
#include "MovePaths.h"
#include "PathSeparators.h"
#include "RunFolder.h"
#include "RunFolderSystem.h"
#include "TextFile.h"

#include <algorithm>
#include <vector>

namespace orvalen {
namespace {

std::size_t MergedClips(const PlannedList& list, std::span<const PlanItem> items) {
    std::size_t clips = 0;
    for (std::size_t i = list.first; i < list.end; ++i)
        clips += items[i].leftOut ? 0 : 1;
    return clips;
}

std::u16string FileName(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace

MoveRefusal RefuseMoveFolder(const std::u16string& source, const std::u16string& dir, bool probe) {
    if (!IsFolder(dir)) return MoveRefusal::Missing;
    const std::u16string resolvedSource = ResolvedFolder(source);
    const std::u16string resolvedDir = ResolvedFolder(dir);
    const bool foldCase = HostNamesFoldCase();
    if (IsSameOrInside(resolvedDir, resolvedSource, foldCase) || IsSameOrInside(resolvedSource, resolvedDir, foldCase))
        return MoveRefusal::Inside;
    return probe ? ProbeMove(dir, source) : MoveRefusal::None;
}

MergedMoves::MergedMoves(const std::u16string& source, const std::u16string& dir, const std::u16string& target)
    : source_(source), dir_(dir), note_(target + u"\\.orvalen-merge.moving") {}

void MergedMoves::CarryOut(const MoveNote& note, std::size_t& moved, std::size_t& kept) const {
    std::vector<std::u16string> hourFolders;
    for (const MoveNote::Move& move : note.moves) {
        // Moved already by the run that wrote the note, or gone.
        if (!IsFile(move.from)) continue;
        if (MakeFolders(FolderOf(move.to)) && RenameFile(move.from, move.to)) {
            ++moved;
            const std::u16string folder = FolderOf(move.from);
            if (std::find(hourFolders.begin(), hourFolders.end(), folder) == hourFolders.end())
                hourFolders.push_back(folder);
        } else {
            // Its name is taken in DIR: it stays, and so does the other.
            ++kept;
        }
    }
    // Only the folders left empty go; a folder the camera writes on in
    // stays.
    for (const std::u16string& folder : hourFolders)
        RemoveEmptyFolder(folder);
}

void MergedMoves::FinishStoppedMoves() {
    // A note being written when the run stopped: no clip moved after it.
    RemoveFile(note_ + u".new");
    const std::optional<std::string> bytes = ReadFileBytes(note_);
    if (!bytes) return;
    if (const std::optional<MoveNote> note = ReadMoveNote(*bytes)) {
        std::size_t moved = 0;
        std::size_t kept = 0;
        CarryOut(*note, moved, kept);
        moved_ += moved;
        kept_ += kept;
        PrintText(FinishedMoveText(note->video, moved, kept) + u"\n");
    }
    RemoveFile(note_);
}

ClipsHeld MergedMoves::CountClips(const PlannedList& list, std::span<const PlanItem> items,
                                  const std::u16string& runFolder) const {
    ClipsHeld held;
    for (std::size_t i = list.first; i < list.end; ++i) {
        const PlanItem& item = items[i];
        if (item.leftOut) continue;
        AddClip(held, std::u16string(item.path), ReadFileMediaCounts(JoinedClipPath(item, runFolder)));
    }
    return held;
}

VideoVerdict MergedMoves::Verify(const std::u16string& video, const PlannedList& list, std::span<const PlanItem> items,
                                 const ClipsHeld& clips) {
    VideoVerdict verdict = VerifyVideo(ReadFileMediaCounts(video), clips);
    if (!verdict.Verified()) kept_ += MergedClips(list, items);
    return verdict;
}

std::u16string MergedMoves::Move(const PlannedList& list, std::span<const PlanItem> items) {
    MoveNote note{FileName(list.video), {}};
    for (std::size_t i = list.first; i < list.end; ++i) {
        if (items[i].leftOut) continue;
        const std::u16string clip(items[i].path);
        note.moves.push_back({clip, MovedClipPath(source_, dir_, clip)});
    }
    // Written whole under another name, then given its own: a note that is
    // there is a whole one.
    const std::u16string writing = note_ + u".new";
    RemoveFile(writing);
    bool written = false;
    try {
        SaveFileBytes(writing, MoveNoteBytes(note));
        written = RenameFile(writing, note_);
    } catch (const AppError&) {
    }
    if (!written) {
        RemoveFile(writing);
        kept_ += note.moves.size();
        return u", clips kept: the note of their move cannot be written in the target folder";
    }
    std::size_t moved = 0;
    std::size_t kept = 0;
    CarryOut(note, moved, kept);
    RemoveFile(note_);
    moved_ += moved;
    kept_ += kept;
    return MovedText(moved, kept);
}

std::u16string MergedMoves::ToBeMoved(const PlannedList& list, std::span<const PlanItem> items) const {
    return ToBeMovedText(MergedClips(list, items));
}

} // namespace orvalen

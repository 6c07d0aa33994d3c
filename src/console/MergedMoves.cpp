#include "MergedMoves.h"

#include "AppError.h"
#include "ConsoleHost.h"
#include "DiskSync.h"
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

// The name of `folder` on the disk: the folders above it synced, up to
// `top`, which was there before.
bool SyncFoldersAbove(const std::u16string& folder, const std::u16string& top) {
    try {
        for (std::u16string at = FolderOf(folder); at.size() >= top.size(); at = FolderOf(at)) {
            SyncFolderToDisk(at);
            if (at.size() == top.size()) break;
        }
        return true;
    } catch (const AppError&) {
        return false;
    }
}

// A move that the disk does not keep leaves its clip where it was (a
// rename is whole), and a later night moves it again: nothing to undo.
bool SyncFolderIfCan(const std::u16string& folder) {
    try {
        SyncFolderToDisk(folder);
        return true;
    } catch (const AppError&) {
        return false;
    }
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
    std::vector<std::u16string> readyFolders;
    // Every folder whose names changed, written to the disk at the end.
    std::vector<std::u16string> changed;
    const auto add = [](std::vector<std::u16string>& folders, const std::u16string& folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    };
    for (const MoveNote::Move& move : note.moves) {
        // Moved already by the run that wrote the note, or gone.
        if (!IsFile(move.from)) continue;
        const std::u16string to = FolderOf(move.to);
        bool ready = std::find(readyFolders.begin(), readyFolders.end(), to) != readyFolders.end();
        if (!ready && MakeFolders(to)) {
            // A folder just made is reachable on the disk before a clip
            // is renamed into it: else a cut could keep the clip's move
            // and lose the folder that holds it.
            ready = SyncFoldersAbove(to, dir_);
            if (ready) add(readyFolders, to);
        }
        if (ready && RenameFile(move.from, move.to)) {
            ++moved;
            const std::u16string folder = FolderOf(move.from);
            add(hourFolders, folder);
            add(changed, folder);
            add(changed, to);
        } else {
            // Its name is taken in DIR: it stays, and so does the other.
            ++kept;
        }
    }
    bool synced = true;
    for (const std::u16string& folder : changed)
        synced = SyncFolderIfCan(folder) && synced;
    // Only the folders left empty go; a folder the camera writes on in
    // stays. A folder whose moves out the disk may not keep stays too: its
    // removal, written first, would take the clips it still holds there.
    if (!synced) return;
    for (const std::u16string& folder : hourFolders)
        if (RemoveEmptyFolder(folder)) SyncFolderIfCan(FolderOf(folder));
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
    // there is a whole one. The video (made by an earlier night, perhaps
    // never written to the disk) and the note are on the disk before the
    // first clip moves; the target's names, the video's among them, too.
    const std::u16string writing = note_ + u".new";
    RemoveFile(writing);
    bool written = false;
    try {
        SyncFileToDisk(list.video);
        SaveFileBytes(writing, MoveNoteBytes(note));
        SyncFileToDisk(writing);
        if (RenameFile(writing, note_)) {
            written = true;
            SyncFolderToDisk(FolderOf(note_));
        }
    } catch (const AppError&) {
        // A note the disk may not keep moves nothing, now or later.
        if (written) RemoveFile(note_);
        written = false;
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

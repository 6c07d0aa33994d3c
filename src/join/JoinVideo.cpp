/*
 * Turns clips into one video: each clip's top-level boxes are walked, its tables parsed, PlanJoin
 * places the data, and the result is written front to back. Because "moov" goes out before "mdat"
 * and already holds every chunk's offset, the bytes appended after it must land exactly where the
 * plan put them. Paths, clips, placements and sound paths are matched by index. PrepareOwnJoin
 * sheds the tables it keeps, so WriteOwnJoin reads the files again for the entries it writes.
 */
#include "JoinVideo.h"

#include "AppError.h"
#include "BoxWriter.h"
#include "FileCopy.h"
#include "JoinPlan.h"
#include "JoinedMovie.h"
#include "Mp4Boxes.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <stdexcept>
#include <utility>

namespace orvalen {
namespace {

// A clip's "moov" box of more than this is no camera's minute.
constexpr std::uint64_t kLargestMovie = 256 << 20;

// The whole box of `size` bytes at `offset`, or none when it cannot be read.
using BoxReader = std::function<std::optional<std::string>(std::uint64_t offset, std::uint64_t size)>;

using TablesReader = std::optional<ClipTables> (*)(std::string_view, std::string_view, std::uint64_t, SamplesBeyondEnd);

// The tables of the clip that `bytes` walks, its "ftyp" and "moov" boxes
// read whole through `readBox`, by `tablesOf`.
ClipTablesRead TablesIn(ClipBytes& bytes, const BoxReader& readBox, TablesReader tablesOf = ClipTablesOf) {
    const TopLevelWalk walk = WalkTopLevelBoxes(bytes);
    // A clip cut short is read up to its last whole sample.
    const bool cutShort = walk.condition == ClipCondition::CutShort;
    if (walk.condition != ClipCondition::Intact && !cutShort) return {walk.condition, std::nullopt, std::nullopt};
    // A clip cut short gets this far too, and without an "ftyp" box it is reported as Damaged, no
    // longer as CutShort.
    if (!walk.foundFileType) return {ClipCondition::Damaged, std::nullopt, std::nullopt};
    // Fragments: samples that no table of the "moov" box lists.
    if (!walk.fragments.empty()) return {walk.condition, std::nullopt, std::nullopt};
    // Checked before the box is read, as the reader for files allocates the whole size first:
    // nothing above 268,435,456 bytes is asked for. The condition stays the walk's, so an intact
    // clip comes back Intact without tables.
    if (walk.movie.size > kLargestMovie) return {walk.condition, std::nullopt, std::nullopt};
    std::optional<std::string> fileType = readBox(walk.fileType.offset, walk.fileType.size);
    std::optional<std::string> movie = readBox(walk.movie.offset, walk.movie.size);
    if (!fileType || !movie) return {ClipCondition::Unreadable, std::nullopt, std::nullopt};
    return {walk.condition,
            tablesOf(*fileType, *movie, bytes.FileSize(),
                     cutShort ? SamplesBeyondEnd::LeftOut : SamplesBeyondEnd::Refused),
            std::nullopt};
}

ClipTablesRead ReadTablesOf(const std::u16string& path, TablesReader tablesOf) {
    // Optional so that the file can be opened inside the try and still be there for the two
    // lambdas below, which hold a reference to it.
    std::optional<SourceFile> file;
    try {
        file.emplace(path);
    } catch (const AppError& error) {
        return {ClipCondition::Unreadable, std::nullopt, error};
    }
    const ReadAt readAt = [&file](std::uint64_t offset, std::span<unsigned char> buffer) {
        return file->ReadAt(offset, buffer);
    };
    ClipBytes bytes(file->Size(), readAt);
    return TablesIn(bytes, [&file](std::uint64_t offset, std::uint64_t size) -> std::optional<std::string> {
        std::string box(static_cast<std::size_t>(size), '\0');
        // A failed read gives no box, which TablesIn reports as Unreadable; half-filled bytes
        // never reach the parser.
        if (!file->ReadAt(offset, std::span(reinterpret_cast<unsigned char*>(box.data()), box.size())))
            return std::nullopt;
        return box;
    }, tablesOf);
}

} // namespace

ClipTablesRead ReadClipTables(const std::u16string& path) { return ReadTablesOf(path, ClipTablesOf); }

std::optional<ClipTables> ReadSoundTables(const std::u16string& path) {
    return ReadTablesOf(path, SoundTablesOf).tables;
}

ClipTablesRead ReadJoinTables(const std::u16string& path, const std::u16string& soundPath) {
    ClipTablesRead read = ReadClipTables(path);
    if (!read.tables || soundPath.empty()) return read;
    ClipTablesRead sound = ReadTablesOf(soundPath, SoundTablesOf);
    // The sound's own condition and error are returned here, so the caller learns that the sound
    // file failed, though the clip itself was read.
    if (!sound.tables) return sound;
    read.tables = WithEncodedSound(std::move(*read.tables), *sound.tables);
    return read;
}

std::optional<ClipTables> ClipTablesOfFile(std::string_view file) {
    ClipBytes bytes(file);
    // The walk found each box inside the file.
    return TablesIn(bytes, [file](std::uint64_t offset, std::uint64_t size) -> std::optional<std::string> {
        return std::string(file.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(size)));
    }).tables;
}

std::optional<OwnJoin> PrepareOwnJoin(std::vector<std::u16string> paths) {
    OwnJoin join;
    for (const std::u16string& path : paths) {
        std::optional<ClipTables> clip = ReadClipTables(path).tables;
        // Sound to be encoded first: the console's join encodes it.
        if (!clip || clip->soundToEncode) return std::nullopt;
        // Shed one by one, before the next clip is read, so that the full entries of many clips
        // are never held together.
        ShedSampleEntries(*clip);
        join.clips.push_back(std::move(*clip));
    }
    // Only asks whether a plan exists; it is thrown away, since the block size depends on a target
    // drive not known yet.
    if (!PlanJoin(join.clips, 0)) return std::nullopt;
    join.paths = std::move(paths);
    return join;
}

std::optional<std::uint64_t> SharedJoinSize(const OwnJoin& join, const std::u16string& folder) {
    std::uint64_t shareBlock = 0;
    try {
        const SourceFile first(join.paths.front());
        shareBlock = ShareBlockSizeIn(folder, first);
    } catch (const AppError&) {
        return std::nullopt;
    }
    if (shareBlock == 0) return std::nullopt;
    const std::optional<JoinPlan> plan = PlanJoin(join.clips, shareBlock);
    if (!plan) return std::nullopt;
    // Counts the boxes before the data, then for each clip the gap before it and at most one block
    // of its data. With the data box at 5000, blocks of 4096 and a clip of 100000 bytes placed at
    // 8192, the sum is 5000 + 3192 + 4096 = 12288, and the next gap is measured from 108192.
    std::uint64_t size = plan->dataOffset;
    std::uint64_t end = plan->dataOffset;
    for (const ClipPlacement& place : plan->clips) {
        size += place.targetOffset - end + std::min(place.length, shareBlock);
        end = place.targetOffset + place.length;
    }
    return size;
}

bool WriteOwnJoin(const OwnJoin& join, const std::u16string& target, std::stop_token stop) {
    return WriteOwnJoin(join.paths, join.clips, target, std::move(stop));
}

bool WriteOwnJoin(std::span<const std::u16string> paths, std::span<const ClipTables> clips,
                  const std::u16string& target, std::stop_token stop, std::span<const std::u16string> soundPaths) {
    // These checks come before the target is created, so a caller's mistake leaves no file behind.
    if (paths.empty() || paths.size() != clips.size()) throw std::logic_error("WriteOwnJoin: a path for each clip");
    for (std::size_t c = 0; c < clips.size(); ++c) {
        if (clips[c].soundToEncode) throw std::logic_error("WriteOwnJoin: a clip's sound not yet encoded");
        if (clips[c].soundFile && (soundPaths.size() != clips.size() || soundPaths[c].empty()))
            throw std::logic_error("WriteOwnJoin: a path for each encoded sound");
    }
    const auto soundPathOf = [&](std::size_t c) {
        return clips[c].soundFile ? soundPaths[c] : std::u16string();
    };
    TargetFile out(target);
    std::uint64_t shareBlock = 0;
    {
        const SourceFile first(paths.front());
        shareBlock = out.ShareBlockSize(first);
    }
    std::optional<JoinPlan> plan = PlanJoin(clips, shareBlock);
    // When the clips cannot be planned at the drive's block size, they are planned again with
    // their samples packed one after the other.
    if (!plan) plan = PlanJoin(clips, 0);
    if (!plan) throw AppError(ErrorKind::ClipChanged, paths.front());

    out.Append(clips.front().fileType);
    // Each clip's entries per sample read again when its turn comes, one
    // clip held at a time; a clip whose tables are no longer those it was
    // planned by has changed since.
    std::optional<ClipTables> held;
    std::size_t heldClip = 0;
    // Keeps the last clip read, so asking again for the same one costs nothing. The returned
    // reference holds only until another clip is asked for. Each table is written clip by clip, so
    // with several clips a file may be read once for every table that needs its entries.
    const WholeTables whole = [&](std::size_t c) -> const ClipTables& {
        if (held && heldClip == c) return *held;
        ClipTablesRead read = ReadJoinTables(paths[c], soundPathOf(c));
        if (read.error) throw *read.error;
        held = std::move(read.tables);
        heldClip = c;
        const ClipTables& planned = clips[c];
        // The box sizes and entry counts were fixed from these figures, so a clip that no longer
        // matches them would put more or fewer entries into a box than it declares. A clip that
        // gave no tables fails here as well.
        bool same = held && held->fileSize == planned.fileSize && held->tracks.size() == planned.tracks.size();
        for (std::size_t t = 0; same && t < planned.tracks.size(); ++t) {
            same = held->tracks[t].samples.sampleCount == planned.tracks[t].samples.sampleCount &&
                   held->tracks[t].samples.sampleSize == planned.tracks[t].samples.sampleSize &&
                   held->tracks[t].compositionCount == planned.tracks[t].compositionCount &&
                   held->tracks[t].chunkCount == planned.tracks[t].chunkCount;
        }
        if (!same) throw AppError(ErrorKind::ClipChanged, paths[c]);
        return *held;
    };
    WriteJoinedMovie(clips, *plan, whole, [&out](std::string_view bytes) { out.Append(bytes); });
    // The size runs from the start of the box to the end of the video, so it includes this header.
    out.Append(LargeBoxHeader("mdat", plan->fileSize - plan->dataOffset));
    for (std::size_t c = 0; c < clips.size(); ++c) {
        if (stop.stop_requested()) return false;
        const ClipPlacement& place = plan->clips[c];
        const SourceFile clip(paths[c]);
        // The tables were read from this size; a clip written since is
        // not the clip they index.
        if (clip.Size() != clips[c].fileSize) throw AppError(ErrorKind::ClipChanged, paths[c]);
        for (std::uint64_t s = 0; s < place.silentFrames; ++s)
            out.Append(plan->silentFrame);
        // Zeros fill up to the planned start: at 5016 bytes written and a target of 8192, 3176 of
        // them. The silent frames come before this gap, directly after the previous clip's data.
        if (place.targetOffset > out.Size()) out.Append(std::string(place.targetOffset - out.Size(), '\0'));
        out.AppendRange(clip, place.sourceOffset, place.length);
        // Nothing pads between the pictures and the encoded sound, so the sound lands at
        // targetOffset + length, which is where its chunk offsets have to point.
        if (clips[c].soundFile) {
            const SourceFile sound(soundPaths[c]);
            if (sound.Size() != clips[c].soundFile->fileSize) throw AppError(ErrorKind::ClipChanged, soundPaths[c]);
            out.AppendRange(sound, place.soundSourceOffset, place.soundLength);
        }
    }
    out.Finish();
    return true;
}

} // namespace orvalen

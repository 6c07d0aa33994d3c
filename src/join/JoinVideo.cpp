#include "JoinVideo.h"

#include "AppError.h"
#include "BoxWriter.h"
#include "FileCopy.h"
#include "JoinPlan.h"
#include "JoinedMovie.h"
#include "Mp4Boxes.h"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <utility>

namespace orvalen {
namespace {

// A clip's "moov" box of more than this is no camera's minute.
constexpr std::uint64_t kLargestMovie = 256 << 20;

using TablesReader = std::optional<ClipTables> (*)(std::string_view, std::string_view, std::uint64_t);

// The tables of a file of `size` bytes read through `readAt`, by `tablesOf`.
std::optional<ClipTables> TablesAt(std::uint64_t size, const ReadAt& readAt, TablesReader tablesOf = ClipTablesOf) {
    std::optional<std::string> fileType;
    std::optional<std::string> movie;
    for (std::uint64_t offset = 0; offset < size;) {
        std::array<unsigned char, 16> header{};
        const std::uint64_t available = std::min<std::uint64_t>(16, size - offset);
        if (available < 8 || !readAt(offset, std::span(header.data(), available))) return std::nullopt;
        std::uint64_t boxSize = ReadBigEndian(header.data(), 4);
        std::uint64_t headerSize = 8;
        if (boxSize == 1) {
            if (available < 16) return std::nullopt;
            boxSize = ReadBigEndian(header.data() + 8, 8);
            headerSize = 16;
        } else if (boxSize == 0) {
            boxSize = size - offset;
        }
        if (boxSize < headerSize || boxSize > size - offset) return std::nullopt;
        const std::string_view type(reinterpret_cast<const char*>(header.data()) + 4, 4);
        if ((type == "ftyp" && !fileType) || (type == "moov" && !movie)) {
            if (boxSize > kLargestMovie) return std::nullopt;
            std::string bytes(static_cast<std::size_t>(boxSize), '\0');
            if (!readAt(offset, std::span(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size())))
                return std::nullopt;
            (type == "ftyp" ? fileType : movie) = std::move(bytes);
        }
        // Fragments: samples that no table of the "moov" box lists.
        if (type == "moof") return std::nullopt;
        offset += boxSize;
    }
    if (!fileType || !movie) return std::nullopt;
    return tablesOf(*fileType, *movie, size);
}

std::optional<ClipTables> ReadTablesOf(const std::u16string& path, TablesReader tablesOf) {
    try {
        const SourceFile file(path);
        return TablesAt(
            file.Size(),
            [&file](std::uint64_t offset, std::span<unsigned char> buffer) { return file.ReadAt(offset, buffer); },
            tablesOf);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<ClipTables> ReadClipTables(const std::u16string& path) { return ReadTablesOf(path, ClipTablesOf); }

std::optional<ClipTables> ReadSoundTables(const std::u16string& path) { return ReadTablesOf(path, SoundTablesOf); }

std::optional<ClipTables> ReadJoinTables(const std::u16string& path, const std::u16string& soundPath) {
    std::optional<ClipTables> clip = ReadClipTables(path);
    if (!clip || soundPath.empty()) return clip;
    const std::optional<ClipTables> sound = ReadSoundTables(soundPath);
    if (!sound) return std::nullopt;
    return WithEncodedSound(std::move(*clip), *sound);
}

std::optional<ClipTables> ClipTablesOfFile(std::string_view file) {
    return TablesAt(file.size(), [file](std::uint64_t offset, std::span<unsigned char> buffer) {
        if (offset > file.size() || buffer.size() > file.size() - offset) return false;
        std::copy_n(file.data() + offset, buffer.size(), reinterpret_cast<char*>(buffer.data()));
        return true;
    });
}

std::optional<OwnJoin> PrepareOwnJoin(std::vector<std::u16string> paths) {
    OwnJoin join;
    for (const std::u16string& path : paths) {
        std::optional<ClipTables> clip = ReadClipTables(path);
        // Sound to be encoded first: the console's join encodes it.
        if (!clip || clip->soundToEncode) return std::nullopt;
        ShedSampleEntries(*clip);
        join.clips.push_back(std::move(*clip));
    }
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
    if (!plan) plan = PlanJoin(clips, 0);
    if (!plan) throw AppError(ErrorKind::ClipChanged, paths.front());

    out.Append(clips.front().fileType);
    // Each clip's entries per sample read again when its turn comes, one
    // clip held at a time; a clip whose tables are no longer those it was
    // planned by has changed since.
    std::optional<ClipTables> held;
    std::size_t heldClip = 0;
    const WholeTables whole = [&](std::size_t c) -> const ClipTables& {
        if (held && heldClip == c) return *held;
        held = ReadJoinTables(paths[c], soundPathOf(c));
        heldClip = c;
        const ClipTables& planned = clips[c];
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
        if (place.targetOffset > out.Size()) out.Append(std::string(place.targetOffset - out.Size(), '\0'));
        out.AppendRange(clip, place.sourceOffset, place.length);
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

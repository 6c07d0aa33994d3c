#include "RecoveryPlan.h"

#include "Mp4Boxes.h"

#include <algorithm>

namespace orvalen {
namespace {

struct CutData {
    std::uint64_t offset = 0;
    std::uint64_t end = 0;
};

// The "mdat" box's contents in a clip without a "moov" box: a power loss
// leaves its size at 0 (the writer fills it in at the end) or, when the
// writer reserved it ahead, running past the end of the file.
std::optional<CutData> FindCutData(std::string_view clip) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(clip.data());
    const std::uint64_t fileSize = clip.size();
    std::optional<CutData> data;
    std::uint64_t offset = 0;
    while (fileSize - offset >= 8) {
        std::uint64_t size = ReadBigEndian(bytes + offset, 4);
        std::uint64_t header = 8;
        if (size == 1) {
            if (fileSize - offset < 16) return std::nullopt;
            size = ReadBigEndian(bytes + offset + 8, 8);
            header = 16;
        }
        const auto type = clip.substr(offset + 4, 4);
        if (type == "moov" || (size != 0 && size < header)) return std::nullopt;
        const bool toTheEnd = size == 0 || size > fileSize - offset;
        if (type == "mdat" && !data) {
            data = CutData{offset + header, toTheEnd ? fileSize : offset + size};
            if (data->offset > fileSize) return std::nullopt;
        }
        if (toTheEnd) break;
        offset += size;
    }
    return data;
}

// How the pictures of a picture chunk parse from a place on.
enum class ChunkFit {
    None,  // no picture, or one that does not end where the next begins
    Whole, // every picture of the chunk, each but the last ending where the next begins
    Cut,   // the first pictures so, then a unit that the data's end cuts
};

// A unit that runs past the data's end is a cut only when its length is
// one a picture of the camera could have: the bytes of the sound read as a
// length give any number up to 4 GiB.
bool CutUnitAt(const RecoveryReference& reference, std::string_view data, std::uint64_t position) {
    const auto end = static_cast<std::uint64_t>(data.size());
    if (end - position < static_cast<std::uint64_t>(reference.nalLengthSize)) return true;
    const auto length =
        ReadBigEndian(reinterpret_cast<const unsigned char*>(data.data()) + position, reference.nalLengthSize);
    return length <= 4 * static_cast<std::uint64_t>(reference.videoSampleSizeMax) + 4096;
}

ChunkFit FitPictures(const RecoveryReference& reference, std::string_view data, std::uint64_t start,
                     std::uint32_t pictures) {
    NalScanner scanner(data, start, reference.coding, reference.nalLengthSize, reference.pictureShape);
    for (std::uint32_t found = 0; found < pictures; ++found) {
        const auto picture = scanner.NextPicture();
        if (!picture) {
            if (found == 0) return ChunkFit::None;
            const bool atEnd =
                scanner.Stop() == ScanStop::EndOfData ||
                (scanner.Stop() == ScanStop::PartFrame && CutUnitAt(reference, data, scanner.Position()));
            return atEnd ? ChunkFit::Cut : ChunkFit::None;
        }
        // The chunk's last picture is followed by sound, anything else by
        // the next picture, or by the data's end.
        if (found + 1 == pictures) return ChunkFit::Whole;
        if (scanner.Stop() == ScanStop::PartFrame)
            return CutUnitAt(reference, data, scanner.Position()) ? ChunkFit::Cut : ChunkFit::None;
        if (scanner.Stop() != ScanStop::EndOfData) return ChunkFit::None;
    }
    return ChunkFit::Whole;
}

// Where the picture chunk after a sound chunk of `samples` samples of
// unknown sizes starts: the first place, among those that the reference's
// smallest and largest samples allow (with a margin, for sound louder or
// quieter than the reference's), at which the chunk's pictures are whole;
// when there is none, the first at which its first pictures are and the
// data ends in the next, as a cut inside the chunk leaves it. Whole
// pictures come first, so that sound bytes that happen to read as the
// start of a cut picture never win over the real chunk. `reachedEnd` tells
// whether the places searched ran into the data's end, so that the
// picture chunk may lie past it.
std::optional<std::uint64_t> FindPictureChunk(const RecoveryReference& reference, std::string_view data,
                                              std::uint64_t soundStart, std::uint32_t samples, std::uint32_t pictures,
                                              bool& reachedEnd) {
    const std::uint64_t least = samples * static_cast<std::uint64_t>(reference.soundSampleSizeMin) / 2;
    const std::uint64_t most = samples * static_cast<std::uint64_t>(reference.soundSampleSizeMax) * 2 + 64;
    const std::uint64_t end = data.size();
    reachedEnd = soundStart + most >= end;
    const auto last = std::min(soundStart + most, end);
    std::optional<std::uint64_t> firstCut;
    for (auto candidate = soundStart + least; candidate < last; ++candidate) {
        const auto fit = FitPictures(reference, data, candidate, pictures);
        if (fit == ChunkFit::Whole) return candidate;
        if (fit == ChunkFit::Cut && !firstCut) firstCut = candidate;
    }
    return firstCut;
}

// The pictures of a clip laid out as the reference's chunks are: each
// picture chunk holds the reference's number of pictures, and each sound
// chunk of fixed-size samples its number of bytes, which must be in the
// data whole; a sound chunk of other samples ends where the next picture
// chunk is found. A stretch that is neither ends the plan.
void FollowLayout(const RecoveryReference& reference, std::string_view data, NalScanner& scanner, RecoveryPlan& plan) {
    const auto& layout = reference.layout;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const auto& chunk = layout[i];
        if (chunk.sound && reference.sound == ReferenceSound::VariableSize) {
            // Its bytes are not kept: the place of the next picture chunk
            // is all that is needed of it.
            if (scanner.Position() == plan.dataEnd) {
                plan.stop = ScanStop::EndOfData;
                return;
            }
            if (i + 1 == layout.size()) {
                // The reference's data ends with this chunk: nothing after
                // it would be followed.
                plan.layoutEnded = true;
                plan.stop = ScanStop::UnknownBytes;
                return;
            }
            bool reachedEnd = false;
            const auto next = layout[i + 1].sound ? std::nullopt
                                                  : FindPictureChunk(reference, data, scanner.Position(), chunk.samples,
                                                                     layout[i + 1].samples, reachedEnd);
            if (!next) {
                plan.stop = reachedEnd ? ScanStop::PartFrame : ScanStop::NoPictureAfterSound;
                return;
            }
            scanner.MoveTo(*next);
            continue;
        }
        if (chunk.sound) {
            if (plan.dataEnd - scanner.Position() < chunk.bytes) {
                plan.stop = scanner.Position() == plan.dataEnd ? ScanStop::EndOfData : ScanStop::PartFrame;
                return;
            }
            plan.sound.push_back({scanner.Position(), chunk.bytes, chunk.samples});
            scanner.MoveTo(scanner.Position() + chunk.bytes);
            continue;
        }
        for (std::uint32_t i = 0; i < chunk.samples; ++i) {
            const auto picture = scanner.NextPicture();
            if (!picture) {
                plan.stop = scanner.Stop();
                return;
            }
            plan.frames.push_back(*picture);
        }
    }
    plan.layoutEnded = scanner.Position() < plan.dataEnd;
    plan.stop = plan.layoutEnded ? ScanStop::UnknownBytes : ScanStop::EndOfData;
}

} // namespace

std::optional<RecoveryPlan> PlanRecovery(const RecoveryReference& reference, std::string_view cutClip) {
    const auto data = FindCutData(cutClip);
    if (!data) return std::nullopt;
    RecoveryPlan plan;
    plan.dataOffset = data->offset;
    plan.dataEnd = data->end;
    // The scanner sees the clip up to the data's end, so that the offsets
    // it finds are the clip's own.
    NalScanner scanner(cutClip.substr(0, data->end), data->offset, reference.coding, reference.nalLengthSize,
                       reference.pictureShape);
    if (!reference.layout.empty()) {
        FollowLayout(reference, cutClip.substr(0, data->end), scanner, plan);
    } else {
        while (const auto picture = scanner.NextPicture())
            plan.frames.push_back(*picture);
        plan.stop = scanner.Stop();
    }
    auto keptEnd = plan.frames.empty() ? plan.dataOffset : plan.frames.back().offset + plan.frames.back().size;
    if (!plan.sound.empty()) keptEnd = std::max(keptEnd, plan.sound.back().offset + plan.sound.back().size);
    // A clip's data starts with a key frame; data that does not was coded
    // otherwise than the reference tells, or is no picture data at all.
    if (plan.frames.empty() || !plan.frames.front().key) return std::nullopt;
    plan.stopOffset = keptEnd;
    plan.keptTicks = plan.frames.size() * static_cast<std::uint64_t>(reference.frameDuration);
    return plan;
}

} // namespace orvalen

#include "RecoveryPlan.h"

#include "AacFrameReader.h"
#include "Mp4Boxes.h"
#include "SilentAac.h"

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
    constexpr FourCC kMovie{'m', 'o', 'o', 'v'};
    constexpr FourCC kMediaData{'m', 'd', 'a', 't'};
    ClipBytes bytes(clip);
    const std::uint64_t fileSize = clip.size();
    std::optional<CutData> data;
    std::uint64_t offset = 0;
    while (fileSize - offset >= 8) {
        // A box that runs past the end (pastEnd) is the one the power cut.
        const BoxHeaderRead read = ReadBoxHeader(bytes, offset, fileSize, 0);
        const Box& box = read.box;
        if (read.condition != ClipCondition::Intact && !read.pastEnd) return std::nullopt;
        if (box.type == kMovie) return std::nullopt;
        const bool toTheEnd = read.pastEnd || box.End() == fileSize;
        if (box.type == kMediaData && !data) data = CutData{box.ContentOffset(), toTheEnd ? fileSize : box.End()};
        if (toTheEnd) break;
        offset = box.End();
    }
    return data;
}

// How the pictures of a picture chunk parse from a place on.
enum class ChunkFit {
    None,  // no picture, or one that does not end where the next begins
    Whole, // every picture of the chunk, each but the last ending where the next begins
    Cut,   // the first pictures so (maybe none), then a unit that the data's end cuts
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
            // The first picture too may be cut: the data may end anywhere.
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

// An AAC chunk read frame by frame from its start: the whole frames it
// keeps and where the picture chunk after it starts, or, when the data's
// end cuts the chunk, no picture chunk.
struct AacChunk {
    std::vector<std::uint32_t> frameSizes;
    std::uint64_t end = 0;
    bool cut = false; // the data ends inside the chunk, after its whole frames
};

// The AAC chunk at `start`, which the reference says holds `samples`
// frames and is followed by a chunk of `pictures` pictures (0: by none).
// Its frames must end exactly where the pictures begin: first where the
// reference's number of frames ends, when the pictures are whole there or
// the data's end cuts them; else at the first frame's end after which
// they are whole, for a camera whose chunks vary. A chunk whose frames
// run into the data's end, with no picture chunk after any of them, is
// the cut chunk, its whole frames kept. Bytes that are no frame before a
// picture chunk is found give none.
std::optional<AacChunk> ReadAacChunk(const RecoveryReference& reference, const AacFrameFormat& format,
                                     std::string_view data, std::uint64_t start, std::uint32_t samples,
                                     std::uint32_t pictures) {
    const std::uint64_t end = data.size();
    // A camera's chunks hold about as many frames as the reference's.
    const std::uint64_t most = pictures == 0 ? samples : 2 * static_cast<std::uint64_t>(samples) + 16;
    AacChunk chunk;
    std::vector<std::uint64_t> ends;
    auto position = start;
    bool runsToTheEnd = false;
    while (chunk.frameSizes.size() < most) {
        const auto frame = ReadAacFrame(format, data.substr(position));
        if (frame.status != AacFrameStatus::Whole) {
            runsToTheEnd = frame.status == AacFrameStatus::CutShort;
            break;
        }
        chunk.frameSizes.push_back(static_cast<std::uint32_t>(frame.length));
        position += frame.length;
        ends.push_back(position);
        if (position == end) {
            runsToTheEnd = true;
            break;
        }
        if (pictures != 0 && chunk.frameSizes.size() == samples &&
            FitPictures(reference, data, position, pictures) != ChunkFit::None) {
            chunk.end = position;
            return chunk;
        }
    }
    if (pictures == 0) {
        chunk.end = position;
        chunk.cut = runsToTheEnd;
        return chunk;
    }
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (i + 1 == samples || ends[i] == end || FitPictures(reference, data, ends[i], pictures) != ChunkFit::Whole)
            continue;
        chunk.frameSizes.resize(i + 1);
        chunk.end = ends[i];
        return chunk;
    }
    if (!runsToTheEnd) {
        // Bytes that are no frame: the pictures may begin before them and
        // run into the data's end.
        for (std::size_t i = 0; i < ends.size(); ++i) {
            if (i + 1 == samples || FitPictures(reference, data, ends[i], pictures) != ChunkFit::Cut) continue;
            chunk.frameSizes.resize(i + 1);
            chunk.end = ends[i];
            return chunk;
        }
        return std::nullopt;
    }
    chunk.end = position;
    chunk.cut = true;
    return chunk;
}

// The pictures of a clip laid out as the reference's chunks are: each
// picture chunk holds the reference's number of pictures, and each sound
// chunk of fixed-size samples its number of bytes, which must be in the
// data whole; a sound chunk of other samples ends where the next picture
// chunk is found. A stretch that is neither ends the plan.
void FollowLayout(const RecoveryReference& reference, std::string_view data, NalScanner& scanner, RecoveryPlan& plan) {
    const auto& layout = reference.layout;
    std::optional<AacFrameFormat> aacFormat;
    if (reference.sound == ReferenceSound::VariableSize) {
        const auto config = ReadAacConfig(reference.soundDescriptions);
        if (config && ReadableAacFormat(FrameFormatOf(*config))) aacFormat = FrameFormatOf(*config);
    }
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const auto& chunk = layout[i];
        if (chunk.sound && reference.sound == ReferenceSound::VariableSize) {
            if (scanner.Position() == plan.dataEnd) {
                plan.stop = ScanStop::EndOfData;
                return;
            }
            const bool last = i + 1 == layout.size();
            if (!aacFormat || (!last && layout[i + 1].sound)) {
                plan.stop = ScanStop::NoPictureAfterSound;
                return;
            }
            // The reference's data ending with this chunk, nothing after
            // it is followed.
            const auto read = ReadAacChunk(reference, *aacFormat, data, scanner.Position(), chunk.samples,
                                           last ? 0 : layout[i + 1].samples);
            if (!read) {
                plan.stop = ScanStop::NoPictureAfterSound;
                return;
            }
            if (!read->frameSizes.empty()) {
                plan.sound.push_back({scanner.Position(), read->end - scanner.Position(),
                                      static_cast<std::uint32_t>(read->frameSizes.size()), read->frameSizes});
            }
            scanner.MoveTo(read->end);
            if (read->cut || last) {
                plan.layoutEnded = last && read->end < plan.dataEnd;
                plan.stop = read->end == plan.dataEnd ? ScanStop::EndOfData
                            : plan.layoutEnded        ? ScanStop::UnknownBytes
                                                      : ScanStop::PartFrame;
                return;
            }
            continue;
        }
        if (chunk.sound) {
            if (plan.dataEnd - scanner.Position() < chunk.bytes) {
                plan.stop = scanner.Position() == plan.dataEnd ? ScanStop::EndOfData : ScanStop::PartFrame;
                return;
            }
            plan.sound.push_back({scanner.Position(), chunk.bytes, chunk.samples, {}});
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

/*
 * Finds boxes in MP4 bytes held in memory and reads their fields. A MemoryBox holds views, not
 * copies, so the caller's buffer must outlive it. Boxes runs the ChildBoxes walk; Child, Descend
 * and TilingBoxes build on its list. The readers of single boxes hand them to the BoxFields
 * overloads, whose failure comes back as none or as a ClipCondition.
 */
#include "MemoryBoxes.h"

#include "BoxFields.h"
#include "ClipBytes.h"
#include "SampleTableReader.h"

namespace orvalen {
namespace {

const unsigned char* Unsigned(std::string_view bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

// Reads the box's fields with `read`, through the room's field readers.
template <class Read> auto WithFields(const MemoryBox& box, Read read) {
    // The box is shown to the reader as a file of its own that starts at offset 0. `source` and
    // `fields` end with this call, so the result must not refer to them.
    ClipBytes source(box.whole);
    const std::uint64_t header = box.whole.size() - box.content.size();
    BoxFields fields(source, {{box.type[0], box.type[1], box.type[2], box.type[3]}, 0, header, box.whole.size()});
    return read(fields);
}

} // namespace

std::optional<std::uint64_t> Field(std::string_view bytes, std::size_t offset, int count) {
    // Testing the offset first keeps the subtraction from wrapping. With 10 bytes, offset 8 and
    // count 4, 2 bytes are left, so the answer is none.
    if (offset > bytes.size() || bytes.size() - offset < static_cast<std::size_t>(count)) return std::nullopt;
    return ReadBigEndian(Unsigned(bytes) + offset, count);
}

std::vector<MemoryBox> Boxes(std::string_view bytes) {
    std::vector<MemoryBox> boxes;
    ClipBytes source(bytes);
    // Step 0 asks for no bytes ahead of a header. The walk's condition is dropped: a box that does
    // not fit just ends the list.
    ChildBoxes children(source, 0, bytes.size(), bytes.size(), 0);
    for (Box box; children.Next(box);) {
        const auto whole = bytes.substr(static_cast<std::size_t>(box.offset), static_cast<std::size_t>(box.size));
        boxes.push_back({whole.substr(4, 4), whole, whole.substr(static_cast<std::size_t>(box.headerSize))});
    }
    return boxes;
}

std::optional<std::vector<MemoryBox>> TilingBoxes(std::string_view bytes) {
    std::vector<MemoryBox> boxes = Boxes(bytes);
    // Empty input counts as tiled. In 20 bytes, a 12-byte box and then a header that claims 16
    // give 12 here, so none.
    const std::size_t tiled = boxes.empty() ? 0 : boxes.back().whole.data() + boxes.back().whole.size() - bytes.data();
    if (tiled != bytes.size()) return std::nullopt;
    return boxes;
}

std::optional<MemoryBox> Child(std::string_view bytes, std::string_view type) {
    for (const auto& box : Boxes(bytes))
        if (box.type == type) return box;
    return std::nullopt;
}

std::optional<MemoryBox> Descend(std::string_view bytes, std::initializer_list<std::string_view> path) {
    std::optional<MemoryBox> box;
    for (const auto type : path) {
        // Takes the first match at each level and does not go back to try a later sibling. An
        // empty path gives none.
        box = Child(box ? box->content : bytes, type);
        if (!box) return std::nullopt;
    }
    return box;
}

std::optional<MediaHeader> ReadMediaHeader(const MemoryBox& box) {
    return WithFields(box, [](BoxFields& fields) -> std::optional<MediaHeader> {
        const MediaHeader read = ReadMediaHeader(fields);
        if (fields.Condition() != ClipCondition::Intact) return std::nullopt;
        return read;
    });
}

std::optional<std::vector<Edit>> ReadEditList(const MemoryBox& box) {
    return WithFields(box, [](BoxFields& fields) -> std::optional<std::vector<Edit>> {
        std::vector<Edit> edits = ReadEditList(fields);
        if (fields.Condition() != ClipCondition::Intact) return std::nullopt;
        return edits;
    });
}

std::optional<FourCC> ReadHandlerType(const MemoryBox& box) {
    return WithFields(box, [](BoxFields& fields) -> std::optional<FourCC> {
        const FourCC type = ReadHandlerType(fields);
        if (fields.Condition() != ClipCondition::Intact) return std::nullopt;
        return type;
    });
}

ClipCondition ReadSyncSamples(const MemoryBox& box, std::uint64_t sampleCount, std::vector<std::uint32_t>& samples) {
    return WithFields(box, [&](BoxFields& fields) { return ReadSyncSamples(fields, sampleCount, samples); });
}

ClipCondition ReadCompositionRuns(const MemoryBox& box, std::uint64_t sampleCount, CompositionOffsets& offsets) {
    return WithFields(box, [&](BoxFields& fields) { return ReadCompositionRuns(fields, sampleCount, offsets); });
}

std::optional<SampleDescriptions> ReadSampleDescriptions(const MemoryBox& box) {
    // The version and flags, the count, then the entries, boxes each.
    constexpr std::size_t kEntriesAt = 8;
    const auto count = Field(box.content, 4, 4);
    if (!count) return std::nullopt;
    // Field found 4 bytes at offset 4, so the content has at least 8 and substr cannot throw. The
    // count is passed on as stated, not compared with the entries found.
    const std::vector<MemoryBox> entries = Boxes(box.content.substr(kEntriesAt));
    if (entries.empty()) return std::nullopt;
    return SampleDescriptions{static_cast<std::uint32_t>(*count), entries.front()};
}

std::optional<MemoryBox> VisualEntryBox(const MemoryBox& entry, std::string_view type) {
    // A visual sample entry's boxes follow 78 bytes of fixed fields.
    constexpr std::size_t kVisualEntryFields = 78;
    if (entry.content.size() < kVisualEntryFields) return std::nullopt;
    return Child(entry.content.substr(kVisualEntryFields), type);
}

std::optional<int> ReadNalLengthSize(std::string_view record, bool hevc) {
    // lengthSizeMinusOne sits in the low two bits of byte 4 of an avcC
    // record and of byte 21 of an hvcC record.
    const auto field = Field(record, hevc ? 21 : 4, 1);
    if (!field) return std::nullopt;
    // The field stores the length less one: 0xFF has 3 in its low bits, which gives 4.
    return static_cast<int>(*field & 3) + 1;
}

Box PlacedBox(std::string_view file, const MemoryBox& box) {
    // Both views must point into the same buffer for this difference to be an offset.
    const auto offset = static_cast<std::uint64_t>(box.whole.data() - file.data());
    return {{box.type[0], box.type[1], box.type[2], box.type[3]},
            offset,
            box.whole.size() - box.content.size(),
            box.whole.size()};
}

} // namespace orvalen

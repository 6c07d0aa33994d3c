/*
 * Splits MP4 boxes out of bytes held in memory. Boxes lists one level, Child takes the first box
 * of a type from that list, and Descend repeats Child through the contents along a path.
 */
#include "MemoryBoxes.h"

namespace orvalen {
namespace {

const unsigned char* Unsigned(std::string_view bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

} // namespace

std::optional<std::uint64_t> Field(std::string_view bytes, std::size_t offset, int count) {
    // The offset is tested first so that the subtraction cannot wrap.
    if (offset > bytes.size() || bytes.size() - offset < static_cast<std::size_t>(count)) return std::nullopt;
    return ReadBigEndian(Unsigned(bytes) + offset, count);
}

std::vector<MemoryBox> Boxes(std::string_view bytes) {
    std::vector<MemoryBox> boxes;
    std::size_t offset = 0;
    while (bytes.size() - offset >= 8) {
        std::uint64_t size = ReadBigEndian(Unsigned(bytes) + offset, 4);
        std::size_t header = 8;
        if (size == 1) {
            const auto large = Field(bytes, offset + 8, 8);
            if (!large) break;
            size = *large;
            header = 16;
        } else if (size == 0) {
            // A size of 0 means up to the end of the bytes, so this box is the last.
            size = bytes.size() - offset;
        }
        // Ends the list but keeps the boxes before it. It also keeps offset within the bytes, and
        // a 64-bit size of 0 from looping forever.
        if (size < header || size > bytes.size() - offset) break;
        const auto whole = bytes.substr(offset, size);
        boxes.push_back({whole.substr(4, 4), whole, whole.substr(header)});
        offset += size;
    }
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
        box = Child(box ? box->content : bytes, type);
        if (!box) return std::nullopt;
    }
    return box;
}

Box PlacedBox(std::string_view file, const MemoryBox& box) {
    // Holds only when the box was cut from these same file bytes, as the offset is the distance
    // between the two pointers.
    const auto offset = static_cast<std::uint64_t>(box.whole.data() - file.data());
    return {{box.type[0], box.type[1], box.type[2], box.type[3]},
            offset,
            box.whole.size() - box.content.size(),
            box.whole.size()};
}

} // namespace orvalen

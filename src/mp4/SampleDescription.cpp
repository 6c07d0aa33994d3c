#include "SampleDescription.h"

#include "MemoryBoxes.h"

namespace orvalen {
namespace {

// A visual sample entry's fields take 78 bytes; a sound entry's 28 in
// version 0, 16 more in version 1 and 36 more in version 2 (QuickTime).
constexpr std::size_t kVisualFields = 78;
constexpr std::size_t kSoundFields[] = {28, 44, 64};
constexpr std::size_t kSoundVersionAt = 8;

// An MPEG-4 descriptor's length (1 to 4 bytes, 7 bits each) at `at`;
// false when it does not end in them.
bool SkipLength(std::string_view bytes, std::size_t& at) {
    for (int i = 0; i < 4 && at < bytes.size(); ++i)
        if ((static_cast<unsigned char>(bytes[at++]) & 0x80) == 0) return true;
    return false;
}

void Zero(std::string& description, std::string_view within, std::size_t from, std::size_t to) {
    const auto base = static_cast<std::size_t>(within.data() - description.data());
    for (std::size_t i = from; i < to && i < within.size(); ++i)
        description[base + i] = 0;
}

// "esds": after its version and flags, an ES_Descriptor (tag 3) whose
// DecoderConfigDescriptor (tag 4) keeps objectTypeIndication and
// streamType, then bufferSizeDB, maxBitrate and avgBitrate.
void ClearDecoderRates(std::string& description, std::string_view esds) {
    std::size_t p = 4;
    if (p >= esds.size() || esds[p] != 0x03) return;
    ++p;
    if (!SkipLength(esds, p) || p + 3 > esds.size()) return;
    const auto flags = static_cast<unsigned char>(esds[p + 2]);
    p += 3;
    if (flags & 0x80) p += 2;
    if ((flags & 0x40) && p < esds.size()) p += 1 + static_cast<unsigned char>(esds[p]);
    if (flags & 0x20) p += 2;
    if (p >= esds.size() || esds[p] != 0x04) return;
    ++p;
    if (!SkipLength(esds, p)) return;
    Zero(description, esds, p + 2, p + 13);
}

void ClearRates(std::string& description, std::string_view boxes) {
    for (const MemoryBox& box : Boxes(boxes)) {
        if (box.type == "btrt") Zero(description, box.content, 0, 12);
        if (box.type == "esds") ClearDecoderRates(description, box.content);
        if (box.type == "wave") ClearRates(description, box.content);
    }
}

} // namespace

std::string DecoderDescription(std::string_view descriptions, const FourCC& handler) {
    std::string description(descriptions);
    const std::vector<MemoryBox> stsd = Boxes(description);
    if (stsd.empty() || stsd.front().content.size() < 8) return description;
    const bool video = handler == FourCC{'v', 'i', 'd', 'e'};
    const bool sound = handler == FourCC{'s', 'o', 'u', 'n'};
    for (const MemoryBox& entry : Boxes(stsd.front().content.substr(8))) {
        std::size_t fields = 0;
        if (video) {
            fields = kVisualFields;
        } else if (sound) {
            const auto version = Field(entry.content, kSoundVersionAt, 2);
            if (!version || *version > 2) continue;
            fields = kSoundFields[*version];
        } else {
            continue;
        }
        if (entry.content.size() < fields) continue;
        ClearRates(description, entry.content.substr(fields));
    }
    return description;
}

} // namespace orvalen

#include "SampleDescription.h"

#include "ClipBytes.h"
#include "MemoryBoxes.h"
#include "Mp4Boxes.h"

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

// An MPEG-4 descriptor's tag and its length, 7 bits a byte with the top
// bit saying that another follows; the view moves past them.
std::optional<std::string_view> Descriptor(std::string_view& bytes, int tag) {
    if (bytes.empty() || static_cast<unsigned char>(bytes[0]) != tag) return std::nullopt;
    std::size_t position = 1;
    std::uint64_t length = 0;
    for (int i = 0; i < 4; ++i) {
        if (position >= bytes.size()) return std::nullopt;
        const auto byte = static_cast<unsigned char>(bytes[position++]);
        length = (length << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) break;
    }
    if (length > bytes.size() - position) return std::nullopt;
    const auto content = bytes.substr(position, length);
    bytes.remove_prefix(position + length);
    return content;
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

// Each box that tiles `bytes`, in order, without a list of them: a join
// compares the descriptions of every clip of a day.
template <class Visit> void EachBox(std::string_view bytes, Visit visit) {
    ClipBytes source(bytes);
    ChildBoxes boxes(source, 0, bytes.size(), bytes.size(), 0);
    for (Box box; boxes.Next(box);) {
        const auto whole = bytes.substr(static_cast<std::size_t>(box.offset), static_cast<std::size_t>(box.size));
        visit(MemoryBox{whole.substr(4, 4), whole, whole.substr(static_cast<std::size_t>(box.headerSize))});
    }
}

void ClearRates(std::string& description, std::string_view boxes) {
    EachBox(boxes, [&description](const MemoryBox& box) {
        if (box.type == "btrt") Zero(description, box.content, 0, 12);
        if (box.type == "esds") ClearDecoderRates(description, box.content);
        if (box.type == "wave") ClearRates(description, box.content);
    });
}

// The boxes after a sound sample entry's fields, by its version; none
// for a version this reader does not know or an entry too short.
std::optional<std::string_view> SoundEntryBoxes(const MemoryBox& entry) {
    const auto version = Field(entry.content, kSoundVersionAt, 2);
    if (!version || *version > 2) return std::nullopt;
    const std::size_t fields = kSoundFields[*version];
    if (entry.content.size() < fields) return std::nullopt;
    return entry.content.substr(fields);
}

} // namespace

std::optional<std::string_view> ReadAudioSpecificConfig(std::string_view descriptions) {
    const auto stsd = Boxes(descriptions);
    if (stsd.empty() || stsd.front().type != "stsd" || stsd.front().content.size() < 8) return std::nullopt;
    const auto entries = Boxes(stsd.front().content.substr(8));
    if (entries.empty() || entries.front().type != "mp4a") return std::nullopt;
    const std::optional<std::string_view> boxes = SoundEntryBoxes(entries.front());
    if (!boxes) return std::nullopt;
    const auto esds = Child(*boxes, "esds");
    if (!esds || esds->content.size() < 4) return std::nullopt;
    // ES_Descriptor: ES_ID, then flags for the fields that follow.
    auto rest = esds->content.substr(4);
    auto es = Descriptor(rest, 0x03);
    if (!es || es->size() < 3) return std::nullopt;
    const auto flags = static_cast<unsigned char>((*es)[2]);
    std::size_t skip = 3;
    if (flags & 0x80) skip += 2;
    if (flags & 0x40) {
        if (es->size() <= skip) return std::nullopt;
        skip += 1 + static_cast<unsigned char>((*es)[skip]);
    }
    if (flags & 0x20) skip += 2;
    if (es->size() < skip) return std::nullopt;
    es->remove_prefix(skip);
    // DecoderConfigDescriptor: 13 bytes of fields, then the
    // DecoderSpecificInfo, which is the AudioSpecificConfig.
    auto decoder = Descriptor(*es, 0x04);
    if (!decoder || decoder->size() < 13) return std::nullopt;
    decoder->remove_prefix(13);
    return Descriptor(*decoder, 0x05);
}

std::string DecoderDescription(std::string_view descriptions, const FourCC& handler) {
    std::string description(descriptions);
    const bool video = handler == FourCC{'v', 'i', 'd', 'e'};
    const bool sound = handler == FourCC{'s', 'o', 'u', 'n'};
    if (!video && !sound) return description;
    std::optional<MemoryBox> stsd;
    EachBox(description, [&stsd](const MemoryBox& box) {
        if (!stsd) stsd = box;
    });
    if (!stsd || stsd->content.size() < 8) return description;
    EachBox(stsd->content.substr(8), [&](const MemoryBox& entry) {
        std::optional<std::string_view> boxes;
        if (video && entry.content.size() >= kVisualFields) boxes = entry.content.substr(kVisualFields);
        if (sound) boxes = SoundEntryBoxes(entry);
        if (boxes) ClearRates(description, *boxes);
    });
    return description;
}

} // namespace orvalen

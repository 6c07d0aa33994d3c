// Check of the clip check's box walks: the top-level walk and the reader of
// the stream format. Each input is a recipe, not a file: it chooses the
// top-level boxes of a clip and the tracks of its moov boxes, the clip is
// built from them, so that the boxes tile the file and each track's sample
// description holds what was chosen, and then at most one corruption is
// made whose effect is known by construction (a cut, junk at the end, a
// size below its header, a box reaching past the end, no moov, a track cut
// short or without what the reader needs). The answer must be what the
// construction says; reads must lie inside the file, and a failed read
// must make the clip unreadable, unless the walk never gets to it.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "Mp4Boxes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace orvalen;
using namespace orvalen::fuzz;

namespace {

std::string BigEndian(std::uint64_t value, int count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
    return bytes;
}

enum class Form { Short, Large, ToEnd }; // 32-bit size, size 1 and a 64-bit size, size 0

struct Built {
    std::string bytes;
    Form form = Form::Short;
    std::size_t sizeAt = 0; // of the size field that states the box's length
};

Built MakeBox(const char* type, const std::string& contents, Form form) {
    Built box{{}, form, 0};
    switch (form) {
    case Form::Short:
        box.bytes = BigEndian(8 + contents.size(), 4) + type;
        break;
    case Form::Large:
        box.bytes = BigEndian(1, 4) + type + BigEndian(16 + contents.size(), 8);
        box.sizeAt = 8;
        break;
    case Form::ToEnd:
        box.bytes = BigEndian(0, 4) + type;
        break;
    }
    box.bytes += contents;
    return box;
}

std::string Box(const char* type, const std::string& contents, Form form = Form::Short) {
    return MakeBox(type, contents, form).bytes;
}

constexpr FourCC kHandlers[] = {{'v', 'i', 'd', 'e'}, {'s', 'o', 'u', 'n'}, {'t', 'e', 'x', 't'}};
constexpr FourCC kCodecs[] = {
    {'a', 'v', 'c', '1'}, {'h', 'v', 'c', '1'}, {'h', 'e', 'v', '1'}, {'m', 'p', '4', 'a'}, {'t', 'x', '3', 'g'}};

std::string Text(const FourCC& code) { return std::string(code.begin(), code.end()); }

// A track as the recipe chooses it, and where in its bytes the corruptions
// apply.
struct BuiltTrack {
    Built trak;
    TrackFormat format;
    std::size_t entryCountAt = 0; // in trak.bytes
    std::size_t handlerBoxTypeAt = 0;
};

BuiltTrack MakeTrack(FuzzInput& in) {
    BuiltTrack track;
    const std::uint8_t kinds = in.Byte();
    const std::uint8_t large = in.Byte(); // one bit per box on the way: a 64-bit size or not
    const auto form = [large](int bit) { return (large >> bit) & 1 ? Form::Large : Form::Short; };
    TrackFormat& format = track.format;
    format.handler = kHandlers[kinds % 3];
    format.codec = kCodecs[(kinds / 3) % 5];
    const std::uint16_t first = static_cast<std::uint16_t>(in.Byte() | in.Byte() << 8);
    const std::uint16_t second = static_cast<std::uint16_t>(in.Byte() | in.Byte() << 8);
    const std::uint8_t fraction = in.Byte();

    // A sample entry: 6 reserved bytes and the data reference index, then
    // the fields of its kind. A text track's entry is shorter than those
    // fields, which no reader must look for.
    std::string entry(8, '\0');
    if (format.handler == kHandlers[0]) {
        format.width = first;
        format.height = second;
        entry += std::string(16, '\0') + BigEndian(first, 2) + BigEndian(second, 2) + std::string(50, '\0');
    } else if (format.handler == kHandlers[1]) {
        format.channels = first;
        format.sampleRate = second;
        // The rate is 16.16 fixed point; the fraction is no part of it.
        entry += std::string(8, '\0') + BigEndian(first, 2) + BigEndian(16, 2) + std::string(4, '\0') +
                 BigEndian(std::uint32_t{second} << 16 | fraction, 4);
    } else {
        entry += std::string(in.Byte() % 8, 't');
    }
    const std::uint32_t entries = 1 + in.Byte() % 2;
    std::string descriptions = std::string(4, '\0') + BigEndian(entries, 4);
    const std::size_t entryCountAt = 4;
    for (std::uint32_t i = 0; i < entries; ++i)
        descriptions += Box(i == 0 ? Text(format.codec).c_str() : "mp4v", entry, i == 0 ? form(0) : Form::Short);

    // Boxes the walk must step over: "mdhd" before "hdlr", "vmhd" before
    // "stbl", "tkhd" before "mdia", and at times an "stts" before the
    // "stsd", long enough that the boxes after it lie anywhere across the
    // end of what one read takes.
    const bool withTimes = in.Byte() % 2;
    const std::size_t timesLength = std::size_t{in.Byte()} << 9 | in.Byte();
    const std::string timeToSample = withTimes ? Box("stts", std::string(timesLength, '\0')) : std::string();
    const Built stsd = MakeBox("stsd", descriptions, form(1));
    const Built stbl = MakeBox("stbl", timeToSample + stsd.bytes, form(2));
    const std::string header = Box("vmhd", std::string(12, '\0'));
    const Built minf = MakeBox("minf", header + stbl.bytes, form(3));
    const std::string hdlrContents = std::string(8, '\0') + Text(format.handler) + std::string(13, '\0');
    const std::string mdhd = Box("mdhd", std::string(24, '\0'));
    const Built hdlr = MakeBox("hdlr", hdlrContents, form(4));
    const Built mdia = MakeBox("mdia", mdhd + hdlr.bytes + minf.bytes, form(5));
    const std::string tkhd = Box("tkhd", std::string(84, '\0'));
    track.trak = MakeBox("trak", tkhd + mdia.bytes, form(6));

    // Offsets inside the trak, each box's header plus where it lies in
    // what holds it.
    const auto headerSize = [](const Built& box) { return box.form == Form::Large ? 16 : 8; };
    const std::size_t mdiaAt = headerSize(track.trak) + tkhd.size();
    const std::size_t hdlrAt = mdiaAt + headerSize(mdia) + mdhd.size();
    const std::size_t minfAt = hdlrAt + hdlr.bytes.size();
    const std::size_t stblAt = minfAt + headerSize(minf) + header.size();
    const std::size_t stsdAt = stblAt + headerSize(stbl) + timeToSample.size();
    track.entryCountAt = stsdAt + headerSize(stsd) + entryCountAt;
    track.handlerBoxTypeAt = hdlrAt + 4;
    return track;
}

struct TopBox {
    Built box;
    std::uint64_t offset = 0;
    bool movie = false;
    StreamFormat format;              // of a movie
    std::vector<BuiltTrack> tracks;   // of a movie
    std::vector<std::size_t> trackAt; // of a movie, in its bytes
};

TopBox MakeTopBox(FuzzInput& in, bool last) {
    TopBox top;
    const std::uint8_t kind = in.Byte();
    Form form = std::array{Form::Short, Form::Large, Form::ToEnd}[(kind / 4) % 3];
    if (form == Form::ToEnd && (!last || kind % 4 == 3)) form = Form::Short;
    switch (kind % 4) {
    case 0:
        top.box = MakeBox("ftyp", "isom" + BigEndian(512, 4) + "isomiso2avc1mp41", form);
        break;
    case 1:
        top.box = MakeBox("free", std::string(in.Byte() % 16, '\0'), form);
        break;
    case 2:
        // Up to a quarter of a megabyte, so that the reads of the walks
        // lie in files of every length around the lengths they read whole.
        top.box = MakeBox("mdat", std::string(std::size_t{in.Byte()} * 1024 + in.Byte(), '\0'), form);
        break;
    default: {
        top.movie = true;
        std::string contents = Box("mvhd", std::string(100, '\0'));
        const int tracks = in.Byte() % 4;
        for (int i = 0; i < tracks; ++i) {
            // Room between the tracks, as sample tables take it, so that a
            // movie reaches beyond what is read in one step.
            const std::size_t room = std::size_t{in.Byte()} << 9 | in.Byte();
            if (room) contents += Box("free", std::string(room, '\0'));
            BuiltTrack track = MakeTrack(in);
            top.trackAt.push_back(contents.size());
            contents += track.trak.bytes;
            top.format.tracks.push_back(track.format);
            top.tracks.push_back(std::move(track));
        }
        contents += Box("udta", std::string(in.Byte() % 32, '\0'));
        top.box = MakeBox("moov", contents, form);
        break;
    }
    }
    return top;
}

// The answer for a file made of the first `count` boxes, untouched: sound
// when one of them is a movie and the first movie has a track.
ClipCheckResult AnswerFor(const std::vector<TopBox>& boxes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!boxes[i].movie) continue;
        if (boxes[i].format.tracks.empty()) break;
        return {ClipCondition::Intact, boxes[i].format};
    }
    return {ClipCondition::Damaged, {}};
}

void SetSize(std::string& bytes, const TopBox& top, std::uint64_t size) {
    const std::size_t at = top.offset + top.box.sizeAt;
    bytes.replace(at, top.box.form == Form::Large ? 8 : 4, BigEndian(size, top.box.form == Form::Large ? 8 : 4));
}

void SetTrakSize(std::string& bytes, std::size_t trakAt, const Built& trak, std::uint64_t size) {
    const bool large = trak.form == Form::Large;
    bytes.replace(trakAt + (large ? 8 : 0), large ? 8 : 4, BigEndian(size, large ? 8 : 4));
}

const char* Word(ClipCondition condition) {
    switch (condition) {
    case ClipCondition::Intact:
        return "sound";
    case ClipCondition::Damaged:
        return "damaged";
    case ClipCondition::Unreadable:
        return "unreadable";
    default:
        return "other";
    }
}

std::string Describe(const ClipCheckResult& result) {
    std::string text = Word(result.condition);
    for (const TrackFormat& track : result.format.tracks) {
        text += " [" + Text(track.handler) + " " + Text(track.codec) + " " + std::to_string(track.width) + "x" +
                std::to_string(track.height) + " " + std::to_string(track.channels) + "ch " +
                std::to_string(track.sampleRate) + "Hz]";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const int boxCount = 1 + in.Byte() % 5;
    std::vector<TopBox> boxes;
    std::string bytes;
    for (int i = 0; i < boxCount; ++i) {
        TopBox top = MakeTopBox(in, i == boxCount - 1);
        top.offset = bytes.size();
        bytes += top.box.bytes;
        boxes.push_back(std::move(top));
    }
    const bool lastRunsToEnd = boxes.back().box.form == Form::ToEnd;
    ClipCheckResult expected = AnswerFor(boxes, boxes.size());

    const std::uint8_t corruption = in.Byte() % 8;
    const std::uint32_t amount = in.Uint32();
    const std::size_t which = in.Byte();
    switch (corruption) {
    case 1: { // cut anywhere
        const std::size_t length = amount % bytes.size();
        std::size_t whole = 0; // boxes wholly before the cut
        while (whole < boxes.size() && boxes[whole].offset + boxes[whole].box.bytes.size() <= length)
            ++whole;
        if (whole < boxes.size() && boxes[whole].offset == length) {
            expected = AnswerFor(boxes, whole);
        } else if (!(whole == boxes.size() - 1 && lastRunsToEnd && length - boxes.back().offset >= 8)) {
            // A cut inside a last box of size 0, after its header, leaves
            // it running to the new end.
            expected = {ClipCondition::Damaged, {}};
        }
        bytes.resize(length);
        break;
    }
    case 2: // junk at the end, too short for a header
        bytes += std::string(1 + amount % 7, 'j');
        if (!lastRunsToEnd) expected = {ClipCondition::Damaged, {}};
        break;
    case 3: // a header at the end that claims more than is left
        bytes += BigEndian(9 + amount % 1000, 4) + "moov";
        if (!lastRunsToEnd) expected = {ClipCondition::Damaged, {}};
        break;
    case 4: { // a box shorter than its own header
        TopBox& top = boxes[which % boxes.size()];
        if (top.box.form == Form::ToEnd) top.box.form = Form::Short;
        SetSize(bytes, top, top.box.form == Form::Large ? amount % 16 : 2 + amount % 6);
        expected = {ClipCondition::Damaged, {}};
        break;
    }
    case 5: { // the last box reaching past the end
        TopBox& top = boxes.back();
        if (top.box.form == Form::ToEnd) top.box.form = Form::Short;
        SetSize(bytes, top, top.box.bytes.size() + 1 + amount % 1000);
        expected = {ClipCondition::Damaged, {}};
        break;
    }
    case 6: // no movie
        for (const TopBox& top : boxes)
            if (top.movie) bytes.replace(top.offset + 4, 4, "free");
        expected = {ClipCondition::Damaged, {}};
        break;
    case 7: { // a track of the first movie spoilt
        TopBox* movie = nullptr;
        for (TopBox& top : boxes)
            if (top.movie) {
                movie = &top;
                break;
            }
        if (!movie || movie->tracks.empty()) break;
        const std::size_t t = which % movie->tracks.size();
        const BuiltTrack& track = movie->tracks[t];
        const std::size_t trakAt = movie->offset + (movie->box.form == Form::Large ? 16 : 8) + movie->trackAt[t];
        switch (amount % 3) {
        case 0: { // cut short: its mdia, which comes last, no longer fits in it
            const std::uint64_t header = track.trak.form == Form::Large ? 16 : 8;
            const std::uint64_t length = track.trak.bytes.size();
            SetTrakSize(bytes, trakAt, track.trak, header + (amount / 3) % (length - header));
            break;
        }
        case 1: // no entry in its stsd
            bytes.replace(trakAt + track.entryCountAt, 4, BigEndian(0, 4));
            break;
        default: // no hdlr
            bytes.replace(trakAt + track.handlerBoxTypeAt, 4, "hdlx");
            break;
        }
        expected = {ClipCondition::Damaged, {}};
        break;
    }
    default:
        break;
    }

    // The reader fails at the read of this number, counting from 1; never
    // when 0.
    const unsigned failingRead = in.Byte() % 12;
    unsigned reads = 0;
    unsigned failAt = 0;
    const ReadAt readAt = [&](std::uint64_t offset, std::span<unsigned char> buffer) {
        Check(!buffer.empty() && offset < bytes.size() && buffer.size() <= bytes.size() - offset,
              "every read lies inside the file", [&] {
                  return "read of " + std::to_string(buffer.size()) + " at " + std::to_string(offset) + " in " +
                         std::to_string(bytes.size()) + " bytes";
              });
        if (++reads == failAt) return false;
        std::memcpy(buffer.data(), bytes.data() + offset, buffer.size());
        return true;
    };
    const ClipCheckResult checked = CheckClipBoxes(bytes.size(), readAt);
    Check(checked == expected, "the check answers what the clip was built to be",
          [&] { return "checked " + Describe(checked) + ", built " + Describe(expected); });
    // Each box costs at most two reads, and the format's boxes each lie
    // inside one read of a step.
    const unsigned cleanReads = reads;
    Check(cleanReads <= 2 * (bytes.size() / 8) + 2, "a few reads per box",
          [&] { return std::to_string(cleanReads) + " reads of " + std::to_string(bytes.size()) + " bytes"; });

    if (failingRead == 0) return 0;
    reads = 0;
    failAt = failingRead;
    const ClipCheckResult failed = CheckClipBoxes(bytes.size(), readAt);
    const ClipCheckResult wanted =
        failingRead <= cleanReads ? ClipCheckResult{ClipCondition::Unreadable, {}} : expected;
    Check(failed == wanted, "a failed read makes the clip unreadable, unless the walk never gets to it", [&] {
        return "read " + std::to_string(failingRead) + " of " + std::to_string(cleanReads) + " failed: checked " +
               Describe(failed) + ", wanted " + Describe(wanted);
    });
    return 0;
}

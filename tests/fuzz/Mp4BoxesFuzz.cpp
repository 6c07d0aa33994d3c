// Check of the clip check's box walks: the top-level walk, the reader of
// the stream format and the reader of the sample tables. Each input is a
// recipe, not a file: it chooses the top-level boxes of a clip and the
// tracks of its moov boxes, each track's samples (sizes, durations, how
// they are grouped into chunks) and where its chunks lie, the clip is built
// from them, so that the boxes tile the file, each track's sample
// description holds what was chosen and its tables list the samples, and
// then at most one corruption is made whose effect is known by
// construction (a cut, junk at the end, a size below its header, a box
// reaching past the end, no moov, a track cut short or without what the
// reader needs). A cut inside an mdat box after a moov box leaves a clip
// cut short, which keeps, of the track measured, the samples that the
// recipe placed wholly before the cut. The answer must be what the
// construction says; reads must lie inside the file, and a failed read
// must make the clip unreadable, unless the walk never gets to it. The
// reader of the sample tables, which the recovery reads its reference
// through too, is also checked on its own on every track built, and the
// reader of every clip's samples on the first movie's tracks.
#include "ClipSamples.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "Mp4Boxes.h"
#include "SampleTableReader.h"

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

    // The samples, chunk after chunk, and where each chunk lies from the
    // start of the clip's data, which the movie's layout chooses.
    std::uint32_t timeScale = 0;
    std::vector<std::uint64_t> sizes;
    std::vector<std::uint64_t> durations;
    std::vector<std::size_t> chunkSamples;
    std::vector<std::uint64_t> chunkAt;
    // Tables that disagree with one another, or a time scale of 0: a track
    // whose tables are read makes the clip damaged.
    bool tablesSpoilt = false;
    // The length its media header states: its samples' durations together,
    // as a writer states it.
    std::uint64_t mediaDuration = 0;
    // Where the chunk offsets lie in trak.bytes, and their width.
    std::size_t chunkOffsetsAt = 0;
    std::size_t chunkOffsetCount = 0;
    bool largeOffsets = false;
    // The tables as written, but for the chunk offsets, which the layout
    // sets; and their boxes, placed from the start of the first ("stts").
    SampleTableEntries entries;
    SampleTableBoxes tableBoxes;
    std::size_t tablesAt = 0; // in trak.bytes
};

constexpr std::uint32_t kTimeScales[] = {1000, 8000, 10240, 12800, 44100, 90000};

// The sample tables of the recipe's samples: "stts", "stsc", "stsz" and
// "stco" or "co64", the chunk offsets written as 0 (the layout sets them).
// Returns the boxes, and sets where the first chunk offset lies in them.
std::string MakeTables(FuzzInput& in, BuiltTrack& track, std::size_t& chunkOffsetsAt) {
    const std::uint8_t choice = in.Byte();
    const int spoil = in.Byte() % 8; // 0 to 3 spoil the tables, the rest not
    track.timeScale = spoil == 0 ? 0 : kTimeScales[choice % 6];
    const std::size_t samples = in.Byte() % 12;
    const bool sameSize = in.Byte() % 4 == 0;
    const std::uint64_t size = 1 + in.Byte() % 16;
    for (std::size_t i = 0; i < samples; ++i) {
        track.sizes.push_back(sameSize ? size : in.Byte() % 64);
        track.durations.push_back(in.Byte() % 4 == 0 ? 0 : 1 + in.Byte());
    }
    for (std::size_t left = samples; left > 0;) {
        const std::size_t chunk = std::min<std::size_t>(left, 1 + in.Byte() % 4);
        track.chunkSamples.push_back(chunk);
        left -= chunk;
    }
    track.largeOffsets = in.Byte() % 2;
    // Spoilt tables, where the tables have samples to spoil.
    const bool extraTime = spoil == 1;
    const bool chunksFromTwo = spoil == 2 && samples > 0;
    const bool chunkMissing = spoil == 3 && samples > 0;
    track.tablesSpoilt = spoil == 0 || extraTime || chunksFromTwo || chunkMissing;

    std::string runs;
    std::uint32_t runCount = 0;
    for (std::size_t i = 0; i < samples;) {
        std::size_t same = 1;
        while (i + same < samples && track.durations[i + same] == track.durations[i])
            ++same;
        runs += BigEndian(same, 4) + BigEndian(track.durations[i], 4);
        track.entries.times.push_back(
            {static_cast<std::uint32_t>(same), static_cast<std::uint32_t>(track.durations[i])});
        ++runCount;
        i += same;
    }
    if (extraTime) {
        runs += BigEndian(1, 4) + BigEndian(7, 4);
        track.entries.times.push_back({1, 7});
        ++runCount;
    }

    const std::string times = Box("stts", std::string(4, '\0') + BigEndian(runCount, 4) + runs);

    std::string entries;
    std::uint32_t entryCount = 0;
    for (std::size_t c = 0; c < track.chunkSamples.size(); ++c) {
        if (c > 0 && track.chunkSamples[c] == track.chunkSamples[c - 1]) continue;
        const std::uint64_t first = c + 1 + (chunksFromTwo && c == 0 ? 1 : 0);
        entries += BigEndian(first, 4) + BigEndian(track.chunkSamples[c], 4) + BigEndian(1, 4);
        track.entries.chunkRuns.push_back(
            {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(track.chunkSamples[c])});
        ++entryCount;
    }
    const std::string chunks = Box("stsc", std::string(4, '\0') + BigEndian(entryCount, 4) + entries);

    std::string sizes = std::string(4, '\0') + BigEndian(sameSize ? size : 0, 4) + BigEndian(samples, 4);
    if (!sameSize)
        for (const std::uint64_t sampleSize : track.sizes)
            sizes += BigEndian(sampleSize, 4);
    const std::string sizeBox = Box("stsz", sizes);
    track.entries.sampleSize = static_cast<std::uint32_t>(sameSize ? size : 0);
    track.entries.sampleCount = static_cast<std::uint32_t>(samples);
    if (!sameSize)
        for (const std::uint64_t sampleSize : track.sizes)
            track.entries.sampleSizes.push_back(static_cast<std::uint32_t>(sampleSize));

    const std::size_t offsetCount = track.chunkSamples.size() - (chunkMissing ? 1 : 0);
    track.chunkOffsetCount = offsetCount;
    const std::size_t width = track.largeOffsets ? 8 : 4;
    const std::string offsets =
        Box(track.largeOffsets ? "co64" : "stco",
            std::string(4, '\0') + BigEndian(offsetCount, 4) + std::string(offsetCount * width, '\0'));
    chunkOffsetsAt = times.size() + chunks.size() + sizeBox.size() + 16;
    // In the order written: "stts", "stsc", "stsz", then the offsets.
    const auto placed = [](const std::string& box, std::size_t at) {
        return orvalen::Box{{box[4], box[5], box[6], box[7]}, at, 8, box.size()};
    };
    track.tableBoxes = {placed(times, 0), placed(sizeBox, times.size() + chunks.size()), placed(chunks, times.size()),
                        placed(offsets, times.size() + chunks.size() + sizeBox.size()), track.largeOffsets};
    return times + chunks + sizeBox + offsets;
}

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

    // Boxes the walks must step over: "vmhd" before "stbl", "tkhd" before
    // "mdia", and at times an "sdtp" before the "stsd", long enough that
    // the boxes after it lie anywhere across the end of what one read
    // takes.
    const bool withDependencies = in.Byte() % 2;
    const std::size_t dependenciesLength = std::size_t{in.Byte()} << 9 | in.Byte();
    const std::string dependencies =
        withDependencies ? Box("sdtp", std::string(dependenciesLength, '\0')) : std::string();
    const Built stsd = MakeBox("stsd", descriptions, form(1));
    std::size_t chunkOffsetsAt = 0;
    const std::string tables = MakeTables(in, track, chunkOffsetsAt);
    const Built stbl = MakeBox("stbl", dependencies + stsd.bytes + tables, form(2));
    const std::string header = Box("vmhd", std::string(12, '\0'));
    const Built minf = MakeBox("minf", header + stbl.bytes, form(3));
    const std::string hdlrContents = std::string(8, '\0') + Text(format.handler) + std::string(13, '\0');
    // The media header's times are 64-bit in version 1.
    const bool longTimes = in.Byte() % 2;
    for (const std::uint64_t duration : track.durations)
        track.mediaDuration += duration;
    // A 32-bit duration of all ones states none; no sum here comes near it.
    const std::string mdhd =
        Box("mdhd", (longTimes ? BigEndian(1, 1) + std::string(3 + 16, '\0') : std::string(4 + 8, '\0')) +
                        BigEndian(track.timeScale, 4) + BigEndian(track.mediaDuration, longTimes ? 8 : 4) +
                        std::string(4, '\0'));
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
    const std::size_t stsdAt = stblAt + headerSize(stbl) + dependencies.size();
    track.entryCountAt = stsdAt + headerSize(stsd) + entryCountAt;
    track.handlerBoxTypeAt = hdlrAt + 4;
    track.chunkOffsetsAt = stsdAt + stsd.bytes.size() + chunkOffsetsAt;
    track.tablesAt = stsdAt + stsd.bytes.size();
    return track;
}

struct TopBox {
    Built box;
    std::uint64_t offset = 0;
    bool movie = false;
    StreamFormat format;              // of a movie
    std::vector<BuiltTrack> tracks;   // of a movie
    std::vector<std::size_t> trackAt; // of a movie, in its bytes
    std::uint64_t dataLength = 0;     // of a movie: from the start of its first chunk's gap to its last chunk's end
};

std::uint64_t HeaderSize(const Built& box) { return box.form == Form::Large ? 16 : 8; }

bool IsMediaData(const TopBox& top) { return top.box.bytes.compare(4, 4, "mdat") == 0; }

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
        // The chunks of the tracks in turn, as a camera interleaves them,
        // each after a gap of its own, from the start of the clip's data.
        std::uint64_t at = 0;
        for (std::size_t round = 0;; ++round) {
            bool any = false;
            for (BuiltTrack& track : top.tracks) {
                if (round >= track.chunkSamples.size()) continue;
                any = true;
                at += in.Byte() % 8;
                track.chunkAt.push_back(at);
                std::size_t sample = 0;
                for (std::size_t c = 0; c < round; ++c)
                    sample += track.chunkSamples[c];
                for (std::size_t i = 0; i < track.chunkSamples[round]; ++i)
                    at += track.sizes[sample + i];
            }
            if (!any) break;
        }
        top.dataLength = at;
        break;
    }
    }
    return top;
}

// The first movie among the first `count` boxes; null when there is none.
const TopBox* FirstMovie(const std::vector<TopBox>& boxes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (boxes[i].movie) return &boxes[i];
    return nullptr;
}

// The answer for a file made of the first `count` boxes, untouched: intact
// when one of them is a movie and the first movie has a track, as long as
// the media header of its first video track, or else of its longest track,
// states (nothing for a time scale of 0).
ClipCheckResult AnswerFor(const std::vector<TopBox>& boxes, std::size_t count) {
    const TopBox* movie = FirstMovie(boxes, count);
    if (!movie || movie->format.tracks.empty()) return {ClipCondition::Damaged, {}};
    std::vector<ClipLength> lengths;
    for (const BuiltTrack& track : movie->tracks) {
        lengths.push_back(track.timeScale == 0 ? ClipLength{}
                                               : ClipLength{track.timeScale, track.mediaDuration, track.mediaDuration});
    }
    std::size_t measured = 0;
    for (std::size_t i = 1; i < lengths.size(); ++i)
        if (lengths[i].Whole() > lengths[measured].Whole()) measured = i;
    for (std::size_t i = lengths.size(); i-- > 0;)
        if (movie->format.tracks[i].handler == kHandlers[0]) measured = i;
    return {ClipCondition::Intact, movie->format, lengths[measured]};
}

// The answer for a file of `fileSize` bytes whose boxes tile it up to an
// mdat box, whose header it holds, that runs past its end, after the first
// `count` boxes: cut short when the first movie among them has a track,
// none of its tracks has spoilt tables, and the samples that the recipe
// placed wholly inside the file, of the first video track or else the
// longest track, last longer than 0 ticks; damaged otherwise.
ClipCheckResult CutShortAnswer(const std::vector<TopBox>& boxes, std::size_t count, std::uint64_t dataStart,
                               std::uint64_t fileSize) {
    const TopBox* movie = FirstMovie(boxes, count);
    if (!movie || movie->format.tracks.empty()) return {ClipCondition::Damaged, {}};
    std::vector<ClipLength> lengths;
    for (const BuiltTrack& track : movie->tracks) {
        if (track.tablesSpoilt) return {ClipCondition::Damaged, {}};
        ClipLength length{track.timeScale, 0, 0};
        std::size_t sample = 0;
        for (std::size_t c = 0; c < track.chunkSamples.size(); ++c) {
            std::uint64_t at = dataStart + track.chunkAt[c];
            for (std::size_t i = 0; i < track.chunkSamples[c]; ++i, ++sample) {
                at += track.sizes[sample];
                length.wholeTicks += track.durations[sample];
                if (at <= fileSize) length.keptTicks += track.durations[sample];
            }
        }
        lengths.push_back(length);
    }
    std::size_t measured = 0;
    for (std::size_t i = 1; i < lengths.size(); ++i)
        if (lengths[i].Whole() > lengths[measured].Whole()) measured = i;
    for (std::size_t i = lengths.size(); i-- > 0;)
        if (movie->format.tracks[i].handler == kHandlers[0]) measured = i;
    if (lengths[measured].keptTicks == 0) return {ClipCondition::Damaged, {}};
    return {ClipCondition::CutShort, movie->format, lengths[measured]};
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
        return "intact";
    case ClipCondition::CutShort:
        return "cut short";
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
    if (result.condition == ClipCondition::CutShort || result.condition == ClipCondition::Intact) {
        text += " " + std::to_string(result.length.keptTicks) + " of " + std::to_string(result.length.wholeTicks) +
                " at " + std::to_string(result.length.timeScale);
    }
    for (const TrackFormat& track : result.format.tracks) {
        text += " [" + Text(track.handler) + " " + Text(track.codec) + " " + std::to_string(track.width) + "x" +
                std::to_string(track.height) + " " + std::to_string(track.channels) + "ch " +
                std::to_string(track.sampleRate) + "Hz]";
    }
    return text;
}

// The one reader of sample tables, which the check and the recovery share,
// on every track of every movie as built: it reads the entries the recipe
// wrote and reads only inside the file; a failed read makes the tables
// unreadable, and a count of entries raised past what its box holds makes
// them damaged.
void CheckSampleTableReader(FuzzInput& in, const std::vector<TopBox>& boxes, const std::string& built,
                            std::uint64_t dataStart) {
    for (const TopBox& top : boxes) {
        for (std::size_t t = 0; t < top.tracks.size(); ++t) {
            const BuiltTrack& track = top.tracks[t];
            const std::uint64_t base = top.offset + HeaderSize(top.box) + top.trackAt[t] + track.tablesAt;
            SampleTableBoxes tables = track.tableBoxes;
            for (orvalen::Box* box : {&tables.times, &tables.sizes, &tables.chunks, &tables.offsets})
                box->offset += base;
            SampleTableEntries wanted = track.entries;
            for (std::size_t c = 0; c < track.chunkOffsetCount; ++c)
                wanted.chunkOffsets.push_back(dataStart + track.chunkAt[c]);

            unsigned reads = 0;
            unsigned failAt = 0;
            const ReadAt readAt = [&](std::uint64_t offset, std::span<unsigned char> buffer) {
                Check(!buffer.empty() && offset < built.size() && buffer.size() <= built.size() - offset,
                      "the table reader reads inside the file",
                      [&] { return "read of " + std::to_string(buffer.size()) + " at " + std::to_string(offset); });
                if (++reads == failAt) return false;
                std::memcpy(buffer.data(), built.data() + offset, buffer.size());
                return true;
            };
            const SampleTablesRead read = ReadSampleTables(readAt, built.size(), tables);
            Check(read.condition == ClipCondition::Intact && read.entries == wanted,
                  "the table reader reads the entries written", [&] {
                      return std::string(Word(read.condition)) + ", " + std::to_string(read.entries.times.size()) +
                             " time runs, " + std::to_string(read.entries.sampleSizes.size()) + " sizes, " +
                             std::to_string(read.entries.chunkRuns.size()) + " chunk runs, " +
                             std::to_string(read.entries.chunkOffsets.size()) + " offsets";
                  });
            const unsigned cleanReads = reads;
            reads = 0;
            failAt = 1 + in.Byte() % cleanReads;
            Check(ReadSampleTables(readAt, built.size(), tables).condition == ClipCondition::Unreadable,
                  "a failed read makes the tables unreadable",
                  [&] { return "read " + std::to_string(failAt) + " of " + std::to_string(cleanReads) + " failed"; });

            // The count of one table, whose entries follow it, raised past
            // its box: "stsz" counts entries only without one size for all.
            failAt = 0;
            const int which = in.Byte() % 4;
            const orvalen::Box& box = *std::array{&tables.times, &tables.sizes, &tables.chunks, &tables.offsets}[which];
            const std::size_t countAt = box.ContentOffset() + (which == 1 ? 8 : 4);
            const std::size_t entrySize = std::array<std::size_t, 4>{8, 4, 12, tables.largeOffsets ? 8u : 4u}[which];
            const std::uint64_t room = box.End() - (countAt + 4);
            std::string spoilt = built;
            spoilt.replace(countAt, 4, BigEndian(room / entrySize + 1 + in.Byte(), 4));
            if (which == 1) spoilt.replace(countAt - 4, 4, BigEndian(0, 4));
            Check(ReadSampleTables(spoilt, tables).condition == ClipCondition::Damaged,
                  "a count of entries past its box makes the tables damaged", [&] {
                      return "table " + std::to_string(which) + " counts " + std::to_string(room / entrySize + 1) +
                             " or more in " + std::to_string(room) + " bytes";
                  });
        }
    }
}

// The one reader of every clip's samples, on the clip as built, when the
// first movie has tracks whose tables agree: each track's samples where
// the recipe placed them, as large and as long.
void CheckClipSamples(const std::vector<TopBox>& boxes, const std::string& built, std::uint64_t dataStart) {
    const TopBox* movie = FirstMovie(boxes, boxes.size());
    if (!movie || movie->tracks.empty()) return;
    for (const BuiltTrack& track : movie->tracks)
        if (track.tablesSpoilt) return;
    const ClipSamplesRead read = ReadClipSamples(built);
    Check(read.condition == ClipCondition::Intact && !read.fragmented && read.tracks.size() == movie->tracks.size(),
          "the reader of samples reads every track of the first movie",
          [&] { return std::string(Word(read.condition)) + ", " + std::to_string(read.tracks.size()) + " tracks"; });
    for (std::size_t t = 0; t < movie->tracks.size(); ++t) {
        const BuiltTrack& track = movie->tracks[t];
        std::vector<ClipSample> wanted;
        std::size_t sample = 0;
        for (std::size_t c = 0; c < track.chunkSamples.size(); ++c) {
            std::uint64_t at = dataStart + track.chunkAt[c];
            for (std::size_t i = 0; i < track.chunkSamples[c]; ++i, ++sample) {
                wanted.push_back({at, static_cast<std::uint32_t>(track.sizes[sample]),
                                  static_cast<std::uint32_t>(track.durations[sample])});
                at += track.sizes[sample];
            }
        }
        Check(read.tracks[t].samples == wanted && read.tracks[t].timeScale == track.timeScale &&
                  read.tracks[t].handler == track.format.handler,
              "each track's samples where the recipe placed them", [&] {
                  return "track " + std::to_string(t) + ": " + std::to_string(read.tracks[t].samples.size()) +
                         " samples read, " + std::to_string(wanted.size()) + " built";
              });
    }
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
    // The tracks' chunks lie in the first mdat box after the first movie,
    // as far as it reaches; without one, from the start of the file.
    const TopBox* firstMovie = FirstMovie(boxes, boxes.size());
    std::uint64_t dataStart = 0;
    for (std::size_t i = firstMovie ? static_cast<std::size_t>(firstMovie - boxes.data()) : boxes.size();
         i < boxes.size(); ++i) {
        if (!IsMediaData(boxes[i])) continue;
        dataStart = boxes[i].offset + HeaderSize(boxes[i].box);
        break;
    }
    for (const TopBox& top : boxes) {
        for (std::size_t t = 0; t < top.tracks.size(); ++t) {
            const BuiltTrack& track = top.tracks[t];
            const int width = track.largeOffsets ? 8 : 4;
            const std::size_t at = top.offset + HeaderSize(top.box) + top.trackAt[t] + track.chunkOffsetsAt;
            for (std::size_t c = 0; c < track.chunkOffsetCount; ++c)
                bytes.replace(at + c * width, width, BigEndian(dataStart + track.chunkAt[c], width));
        }
    }

    const std::string built = bytes; // before any corruption
    const bool lastRunsToEnd = boxes.back().box.form == Form::ToEnd;
    ClipCheckResult expected = AnswerFor(boxes, boxes.size());

    // The file cut to `length` bytes.
    const auto cut = [&](std::size_t length) {
        std::size_t whole = 0; // boxes wholly before the cut
        while (whole < boxes.size() && boxes[whole].offset + boxes[whole].box.bytes.size() <= length)
            ++whole;
        if (whole < boxes.size() && boxes[whole].offset == length) {
            expected = AnswerFor(boxes, whole);
        } else if (whole == boxes.size() - 1 && lastRunsToEnd && length - boxes.back().offset >= 8) {
            // A cut inside a last box of size 0, after its header, leaves
            // it running to the new end.
        } else if (IsMediaData(boxes[whole]) && length - boxes[whole].offset >= HeaderSize(boxes[whole].box)) {
            // A cut inside an mdat box, after its header, leaves it
            // running past the new end.
            expected = CutShortAnswer(boxes, whole, dataStart, length);
        } else {
            expected = {ClipCondition::Damaged, {}};
        }
        bytes.resize(length);
    };

    const std::uint8_t corruption = in.Byte() % 9;
    const std::uint32_t amount = in.Uint32();
    const std::size_t which = in.Byte();
    switch (corruption) {
    case 1: // cut anywhere
        cut(amount % bytes.size());
        break;
    case 8: // cut among the chunks of the first movie, or anywhere without them
        if (dataStart == 0) {
            cut(amount % bytes.size());
        } else {
            cut(std::min<std::uint64_t>(bytes.size() - 1, dataStart - 8 + amount % (firstMovie->dataLength + 16)));
        }
        break;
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
        expected = IsMediaData(top) ? CutShortAnswer(boxes, boxes.size() - 1, dataStart, bytes.size())
                                    : ClipCheckResult{ClipCondition::Damaged, {}};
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

    CheckSampleTableReader(in, boxes, built, dataStart);
    CheckClipSamples(boxes, built, dataStart);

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

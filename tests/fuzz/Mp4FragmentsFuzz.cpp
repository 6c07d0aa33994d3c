// Check of the one reader of MP4 boxes on fragmented clips: the check, the
// reader of every clip's samples and the copy of a clip cut short. Each
// input is a recipe: the tracks of a "moov" box with "mvex" (each with its
// id, kind, time scale and the defaults of its "trex"), then fragments,
// each a "moof" box whose "traf" boxes name tracks in any order, with any
// "tfhd" flags (a base data offset, default-base-is-moof, or neither, and
// any defaults) and "trun" boxes of any flags (a data offset or none,
// each sample's duration and size or the defaults), followed by an "mdat"
// box with the samples' bytes, laid out so that every rule of where a run's
// data starts is used. The samples the reader gives must be those built;
// the file is then cut anywhere after its "moov" box, and the check must
// keep exactly the samples wholly inside, and the copy list exactly those.
// At most one spoiling (a traf of an unknown track, a run counting more
// samples than its box holds) makes the clip damaged.
#include "ClipCheck.h"
#include "ClipSamples.h"
#include "FragmentCut.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "Mp4Boxes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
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

std::string Box(const char* type, const std::string& contents) {
    return BigEndian(8 + contents.size(), 4) + type + contents;
}

std::string FullBox(const char* type, std::uint32_t versionAndFlags, const std::string& contents) {
    return Box(type, BigEndian(versionAndFlags, 4) + contents);
}

constexpr FourCC kVideo{'v', 'i', 'd', 'e'};
constexpr FourCC kSound{'s', 'o', 'u', 'n'};
constexpr std::uint32_t kTimeScales[] = {0, 1000, 8000, 10240, 44100, 90000};

struct Track {
    std::uint32_t id = 0;
    FourCC handler{};
    std::uint32_t timeScale = 0;
    std::uint32_t defaultDuration = 0;
    std::uint32_t defaultSize = 0;
    std::vector<ClipSample> samples; // as built
};

std::string MakeTrak(const Track& track) {
    std::string entry(8, '\0');
    if (track.handler == kVideo) {
        entry += std::string(16, '\0') + BigEndian(64, 2) + BigEndian(48, 2) + std::string(50, '\0');
    } else {
        entry += std::string(8, '\0') + BigEndian(1, 2) + BigEndian(16, 2) + std::string(4, '\0') +
                 BigEndian(std::uint32_t{8000} << 16, 4);
    }
    const std::string stsd =
        FullBox("stsd", 0, BigEndian(1, 4) + Box(track.handler == kVideo ? "avc1" : "mp4a", entry));
    const std::string empty = FullBox("stts", 0, BigEndian(0, 4)) + FullBox("stsc", 0, BigEndian(0, 4)) +
                              FullBox("stsz", 0, BigEndian(0, 8)) + FullBox("stco", 0, BigEndian(0, 4));
    const std::string minf = Box("minf", Box("vmhd", std::string(12, '\0')) + Box("stbl", stsd + empty));
    const std::string hdlr =
        FullBox("hdlr", 0,
                std::string(4, '\0') + std::string(track.handler.begin(), track.handler.end()) + std::string(13, '\0'));
    const std::string mdhd = FullBox(
        "mdhd", 0, std::string(8, '\0') + BigEndian(track.timeScale, 4) + BigEndian(0, 4) + std::string(4, '\0'));
    const std::string tkhd = FullBox("tkhd", 3, std::string(8, '\0') + BigEndian(track.id, 4) + std::string(68, '\0'));
    return Box("trak", tkhd + Box("mdia", mdhd + hdlr + minf));
}

// A run of a fragment as the recipe chooses it.
struct Run {
    std::uint32_t flags = 0;
    std::vector<std::uint32_t> durations; // as written, when the run has them
    std::vector<std::uint32_t> sizes;
    std::size_t count = 0;
    std::uint32_t countSpoilt = 0; // added to the count written
};

struct Traf {
    std::size_t track = 0; // index in the tracks
    std::uint32_t flags = 0;
    std::uint32_t defaultDuration = 0;
    std::uint32_t defaultSize = 0;
    std::uint32_t baseShift = 0; // a base data offset this far before the traf's data
    bool decodeTime = false;
    bool wideDecodeTime = false;
    std::uint32_t trackIdWritten = 0;
    std::vector<Run> runs;
};

constexpr std::uint32_t kBaseOffset = 0x000001, kDescriptionIndex = 0x000002, kDefaultDuration = 0x000008,
                        kDefaultSize = 0x000010, kDefaultFlags = 0x000020, kBaseIsMoof = 0x020000;
constexpr std::uint32_t kDataOffset = 0x000001, kFirstFlags = 0x000004, kDuration = 0x000100, kSize = 0x000200,
                        kFlags = 0x000400, kComposition = 0x000800;

// The bytes of a "moof" box at `moofAt` whose samples' data starts at
// `dataAt`, laid out run after run; also sets where each sample lies.
std::string MakeMoof(std::vector<Traf>& trafs, std::vector<Track>& tracks, std::uint64_t moofAt, std::uint64_t dataAt,
                     std::vector<std::vector<ClipSample>>* placed) {
    std::string contents = FullBox("mfhd", 0, BigEndian(1, 4));
    std::uint64_t at = dataAt;
    bool first = true;
    for (Traf& traf : trafs) {
        const Track& track = tracks[traf.track];
        const std::uint64_t trafData = at;
        std::uint64_t base = 0;
        if (traf.flags & kBaseOffset) {
            base = trafData - traf.baseShift;
        } else if ((traf.flags & kBaseIsMoof) || first) {
            base = moofAt;
        } else {
            base = trafData;
        }
        first = false;
        std::string header = BigEndian(traf.trackIdWritten, 4);
        if (traf.flags & kBaseOffset) header += BigEndian(base, 8);
        if (traf.flags & kDescriptionIndex) header += BigEndian(1, 4);
        if (traf.flags & kDefaultDuration) header += BigEndian(traf.defaultDuration, 4);
        if (traf.flags & kDefaultSize) header += BigEndian(traf.defaultSize, 4);
        if (traf.flags & kDefaultFlags) header += BigEndian(0x01010000, 4);
        std::string boxes = FullBox("tfhd", traf.flags, header);
        if (traf.decodeTime)
            boxes += traf.wideDecodeTime ? FullBox("tfdt", 0x01000000, BigEndian(12345, 8))
                                         : FullBox("tfdt", 0, BigEndian(12345, 4));
        const std::uint32_t duration = traf.flags & kDefaultDuration ? traf.defaultDuration : track.defaultDuration;
        const std::uint32_t size = traf.flags & kDefaultSize ? traf.defaultSize : track.defaultSize;
        std::uint64_t runEnd = base;
        for (std::size_t r = 0; r < traf.runs.size(); ++r) {
            Run& run = traf.runs[r];
            // The data continues where the run before ended, or starts at
            // the base: without an offset the run must start there.
            if (at != (r == 0 ? base : runEnd)) run.flags |= kDataOffset;
            std::string fields = BigEndian(run.count + run.countSpoilt, 4);
            if (run.flags & kDataOffset) fields += BigEndian(static_cast<std::uint32_t>(at - base), 4);
            if (run.flags & kFirstFlags) fields += BigEndian(0x02000000, 4);
            for (std::size_t i = 0; i < run.count; ++i) {
                const std::uint32_t d = run.flags & kDuration ? run.durations[i] : duration;
                const std::uint32_t s = run.flags & kSize ? run.sizes[i] : size;
                if (run.flags & kDuration) fields += BigEndian(d, 4);
                if (run.flags & kSize) fields += BigEndian(s, 4);
                if (run.flags & kFlags) fields += BigEndian(0x01010000, 4);
                if (run.flags & kComposition) fields += BigEndian(7, 4);
                if (placed) (*placed)[traf.track].push_back({at, s, d});
                at += s;
            }
            runEnd = at;
            boxes += FullBox("trun", run.flags, fields);
        }
        contents += Box("traf", boxes);
    }
    return Box("moof", contents);
}

struct Built {
    std::string bytes;
    std::vector<Track> tracks;
    std::uint64_t movieEnd = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> moofs; // offset, end
    std::vector<std::uint64_t> boxEnds;                         // of every top-level box
    // A spoilt fragment makes the clip damaged once the file holds its
    // moof box whole: the end of that box.
    std::optional<std::uint64_t> spoiltEnd;
};

Built MakeClip(FuzzInput& in) {
    Built built;
    const std::size_t trackCount = 1 + in.Byte() % 3;
    for (std::size_t t = 0; t < trackCount; ++t) {
        Track track;
        track.id = static_cast<std::uint32_t>(t * 2 + 1 + in.Byte() % 2);
        track.handler = in.Byte() % 3 == 0 ? kSound : kVideo;
        track.timeScale = kTimeScales[in.Byte() % 6];
        track.defaultDuration = in.Byte() % 4 == 0 ? 0 : 1 + in.Byte();
        track.defaultSize = in.Byte() % 32;
        built.tracks.push_back(track);
    }
    std::string moov = Box("mvhd", std::string(100, '\0'));
    std::string trex;
    for (const Track& track : built.tracks) {
        moov += MakeTrak(track);
        trex += FullBox("trex", 0,
                        BigEndian(track.id, 4) + BigEndian(1, 4) + BigEndian(track.defaultDuration, 4) +
                            BigEndian(track.defaultSize, 4) + BigEndian(0, 4));
    }
    if (in.Byte() % 2) trex = FullBox("mehd", 0, BigEndian(0, 4)) + trex;
    moov += Box("mvex", trex);
    built.bytes = Box("ftyp", "iso6" + BigEndian(512, 4) + "iso6mp41");
    built.boxEnds.push_back(built.bytes.size());
    built.bytes += Box("moov", moov);
    built.boxEnds.push_back(built.bytes.size());
    built.movieEnd = built.bytes.size();

    const int spoil = in.Byte() % 16; // 0 and 1 spoil, the rest not
    std::vector<std::vector<ClipSample>> samples(built.tracks.size());
    const std::size_t fragments = in.Byte() % 5;
    for (std::size_t f = 0; f < fragments; ++f) {
        std::vector<Traf> trafs;
        bool spoilt = false;
        const std::size_t trafCount = 1 + in.Byte() % 3;
        for (std::size_t i = 0; i < trafCount; ++i) {
            Traf traf;
            traf.track = in.Byte() % built.tracks.size();
            traf.trackIdWritten = built.tracks[traf.track].id;
            const std::uint8_t flags = in.Byte();
            for (const auto& [bit, flag] :
                 {std::pair{0, kBaseOffset}, std::pair{1, kDescriptionIndex}, std::pair{2, kDefaultDuration},
                  std::pair{3, kDefaultSize}, std::pair{4, kDefaultFlags}, std::pair{5, kBaseIsMoof}})
                if ((flags >> bit) & 1) traf.flags |= flag;
            traf.defaultDuration = 1 + in.Byte();
            traf.defaultSize = in.Byte() % 32;
            traf.baseShift = (flags >> 6) & 1 ? in.Byte() : 0;
            traf.decodeTime = (flags >> 7) & 1;
            traf.wideDecodeTime = in.Byte() % 2;
            const std::size_t runs = 1 + in.Byte() % 2;
            for (std::size_t r = 0; r < runs; ++r) {
                Run run;
                const std::uint8_t runFlags = in.Byte();
                for (const auto& [bit, flag] :
                     {std::pair{0, kDataOffset}, std::pair{1, kFirstFlags}, std::pair{2, kDuration},
                      std::pair{3, kSize}, std::pair{4, kFlags}, std::pair{5, kComposition}})
                    if ((runFlags >> bit) & 1) run.flags |= flag;
                run.count = in.Byte() % 7;
                for (std::size_t s = 0; s < run.count; ++s) {
                    run.durations.push_back(in.Byte() % 8 == 0 ? 0 : 1 + in.Byte());
                    run.sizes.push_back(in.Byte() % 48);
                }
                traf.runs.push_back(run);
            }
            trafs.push_back(traf);
        }
        if (spoil == 0 && f == 0) {
            trafs.front().trackIdWritten = 999;
            spoilt = true;
        }
        if (spoil == 1 && f == 0) {
            Run& run = trafs.front().runs.front();
            // Each entry of a run with fields takes 4 bytes or more.
            if (run.flags & (kDuration | kSize | kFlags | kComposition)) {
                run.countSpoilt = 1000 + in.Byte();
                spoilt = true;
            }
        }
        const std::uint64_t moofAt = built.bytes.size();
        const std::size_t moofSize = MakeMoof(trafs, built.tracks, moofAt, 0, nullptr).size();
        const std::string moof = MakeMoof(trafs, built.tracks, moofAt, moofAt + moofSize + 8, &samples);
        built.bytes += moof;
        built.moofs.push_back({moofAt, built.bytes.size()});
        if (spoilt) built.spoiltEnd = built.bytes.size();
        built.boxEnds.push_back(built.bytes.size());
        // The mdat box holds every sample of the fragment.
        std::string data;
        for (const auto& track : samples)
            for (const ClipSample& sample : track)
                if (sample.offset >= built.bytes.size() + 8)
                    data.resize(
                        std::max<std::size_t>(data.size(), sample.offset + sample.size - built.bytes.size() - 8));
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(in.Byte());
        built.bytes += Box("mdat", data);
        built.boxEnds.push_back(built.bytes.size());
    }
    for (std::size_t t = 0; t < built.tracks.size(); ++t)
        built.tracks[t].samples = samples[t];
    return built;
}

// The track measured: the first video track, else the longest.
std::size_t Measured(const std::vector<Track>& tracks, const std::vector<ClipLength>& lengths) {
    std::size_t measured = 0;
    for (std::size_t i = 1; i < lengths.size(); ++i)
        if (lengths[i].Whole() > lengths[measured].Whole()) measured = i;
    for (std::size_t i = tracks.size(); i-- > 0;)
        if (tracks[i].handler == kVideo) measured = i;
    return measured;
}

// What the check answers for the clip cut to `length` bytes (the whole
// clip when it is its size), by construction.
ClipCheckResult Answer(const Built& built, std::uint64_t length) {
    if (built.spoiltEnd && *built.spoiltEnd <= length) return {ClipCondition::Damaged, {}};
    std::vector<ClipLength> lengths;
    bool allInside = true;
    for (const Track& track : built.tracks) {
        ClipLength clipLength{track.timeScale, 0, 0};
        for (const ClipSample& sample : track.samples) {
            // A sample is listed by the moof before it, which is read
            // when the file holds it whole.
            std::uint64_t moofEnd = 0;
            for (const auto& [at, end] : built.moofs)
                if (at < sample.offset) moofEnd = end;
            if (moofEnd > length) continue;
            clipLength.wholeTicks += sample.duration;
            if (sample.offset + sample.size <= length) {
                clipLength.keptTicks += sample.duration;
            } else {
                allInside = false;
            }
        }
        lengths.push_back(clipLength);
    }
    const ClipLength measured = lengths[Measured(built.tracks, lengths)];
    if (measured.timeScale == 0 || measured.keptTicks == 0) return {ClipCondition::Damaged, {}};
    bool tiles = false;
    for (const std::uint64_t end : built.boxEnds)
        tiles = tiles || end == length;
    ClipCheckResult result{allInside && tiles ? ClipCondition::Intact : ClipCondition::CutShort, {}, measured};
    for (const Track& track : built.tracks) {
        TrackFormat format;
        format.handler = track.handler;
        if (track.handler == kVideo) {
            format.codec = {'a', 'v', 'c', '1'};
            format.width = 64;
            format.height = 48;
        } else {
            format.codec = {'m', 'p', '4', 'a'};
            format.channels = 1;
            format.sampleRate = 8000;
        }
        result.format.tracks.push_back(format);
    }
    result.fragmented = true;
    return result;
}

std::string Describe(const ClipCheckResult& result) {
    return std::to_string(static_cast<int>(result.condition)) + " " + std::to_string(result.length.keptTicks) + " of " +
           std::to_string(result.length.wholeTicks) + " at " + std::to_string(result.length.timeScale) + ", " +
           std::to_string(result.format.tracks.size()) + " tracks" + (result.fragmented ? ", fragmented" : "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const Built built = MakeClip(in);
    const std::string& whole = built.bytes;

    if (!built.spoiltEnd) {
        const ClipSamplesRead read = ReadClipSamples(whole);
        Check(read.condition == ClipCondition::Intact && read.fragmented && read.tracks.size() == built.tracks.size(),
              "the reader reads every track of a fragmented clip");
        for (std::size_t t = 0; t < built.tracks.size(); ++t) {
            Check(read.tracks[t].trackId == built.tracks[t].id && read.tracks[t].handler == built.tracks[t].handler &&
                      read.tracks[t].timeScale == built.tracks[t].timeScale,
                  "each track as its moov box states it");
            Check(read.tracks[t].samples == built.tracks[t].samples, "each track's samples as the fragments list them",
                  [&] {
                      return "track " + std::to_string(t) + ": " + std::to_string(read.tracks[t].samples.size()) +
                             " samples read, " + std::to_string(built.tracks[t].samples.size()) + " built";
                  });
        }
    }

    // The whole clip, then cut anywhere after its moov box.
    const std::uint32_t amount = in.Uint32();
    const std::uint64_t length =
        in.Byte() % 4 == 0 ? whole.size() : built.movieEnd + amount % (whole.size() - built.movieEnd + 1);
    const std::string bytes = whole.substr(0, length);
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
    const ClipCheckResult expected = Answer(built, length);
    const ClipCheckResult checked = CheckClipBoxes(bytes.size(), readAt);
    Check(checked == expected, "the check keeps exactly the samples wholly inside the file",
          [&] { return "checked " + Describe(checked) + ", built " + Describe(expected); });

    const unsigned cleanReads = reads;
    reads = 0;
    failAt = 1 + in.Byte() % cleanReads;
    Check(CheckClipBoxes(bytes.size(), readAt).condition == ClipCondition::Unreadable,
          "a failed read makes the clip unreadable");

    if (checked.condition == ClipCondition::CutShort) {
        const std::optional<FragmentCutCopy> copy = WholeSamplesCopy(bytes);
        Check(copy && copy->keptTicks == checked.length.keptTicks, "the copy keeps what the check counts kept");
        const ClipSamplesRead read = ReadClipSamples(copy->bytes);
        Check(read.condition == ClipCondition::Intact, "the copy reads whole");
        for (std::size_t t = 0; t < built.tracks.size(); ++t) {
            std::vector<ClipSample> inside;
            for (const ClipSample& sample : built.tracks[t].samples)
                if (sample.offset + sample.size <= length) inside.push_back(sample);
            Check(read.tracks[t].samples == inside, "the copy lists exactly the samples wholly inside the cut clip");
            for (const ClipSample& sample : inside)
                Check(copy->bytes.compare(sample.offset, sample.size, whole, sample.offset, sample.size) == 0,
                      "each sample of the copy has its bytes", [&] {
                          return "sample at " + std::to_string(sample.offset) + " of " + std::to_string(sample.size) +
                                 " bytes; the copy has " + std::to_string(copy->bytes.size()) + " of " +
                                 std::to_string(length);
                      });
        }
    }
    return 0;
}

// aac_recovery_probe frames <clip>...
//   For each clip, the AAC frame reader over every sound sample its own
//   tables list: "<read> <in table> <clip>", where <read> counts the
//   samples whose length the reader gives exactly, from the sample's
//   start with the rest of the file after it.
// aac_recovery_probe rebuild <reference> <cut clip> <output>
//   Rebuilds the cut clip into <output>: "<pictures> <aac frames> <silent
//   frames>", or "no plan" (exit status 3).
// The measuring of bench/aac-recovery-measure.sh.
#include "AacFrameReader.h"
#include "ClipRebuild.h"
#include "MemoryBoxes.h"
#include "RecoveryReference.h"
#include "SilentAac.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace orvalen;

std::string ReadWhole(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Sample {
    std::uint64_t offset;
    std::uint64_t size;
};

// The samples of the clip's first sound track, from its "stsz", "stsc"
// and "stco" (or "co64") boxes.
std::vector<Sample> SoundSamples(std::string_view clip) {
    const auto movie = Child(clip, "moov");
    if (!movie) return {};
    for (const auto& trak : Boxes(movie->content)) {
        if (trak.type != "trak") continue;
        const auto hdlr = Descend(trak.content, {"mdia", "hdlr"});
        if (!hdlr || hdlr->content.substr(8, 4) != "soun") continue;
        const auto stbl = Descend(trak.content, {"mdia", "minf", "stbl"});
        const auto stsz = Child(stbl->content, "stsz")->content;
        const auto stsc = Child(stbl->content, "stsc")->content;
        auto stco = Child(stbl->content, "stco");
        const int width = stco ? 4 : 8;
        if (!stco) stco = Child(stbl->content, "co64");
        const auto fixed = *Field(stsz, 4, 4);
        const auto count = *Field(stsz, 8, 4);
        const auto chunks = *Field(stco->content, 4, 4);
        const auto entries = *Field(stsc, 4, 4);
        std::vector<Sample> samples;
        std::uint64_t sample = 0;
        for (std::uint64_t chunk = 1; chunk <= chunks; ++chunk) {
            std::uint64_t perChunk = 0;
            for (std::uint64_t e = 0; e < entries; ++e)
                if (*Field(stsc, 8 + e * 12, 4) <= chunk) perChunk = *Field(stsc, 12 + e * 12, 4);
            auto offset = *Field(stco->content, 8 + (chunk - 1) * width, width);
            for (std::uint64_t i = 0; i < perChunk && sample < count; ++i, ++sample) {
                const auto size = fixed != 0 ? fixed : *Field(stsz, 12 + sample * 4, 4);
                samples.push_back({offset, size});
                offset += size;
            }
        }
        return samples;
    }
    return {};
}

int Frames(int count, char** paths) {
    for (int i = 0; i < count; ++i) {
        const auto clip = ReadWhole(paths[i]);
        const auto reference = ReadRecoveryReference(clip);
        const auto config = reference ? ReadAacConfig(reference->soundDescriptions) : std::nullopt;
        const auto samples = SoundSamples(clip);
        std::size_t read = 0;
        if (config) {
            const auto format = FrameFormatOf(*config);
            for (const auto& sample : samples) {
                const auto frame = ReadAacFrame(format, std::string_view(clip).substr(sample.offset));
                if (frame.status == AacFrameStatus::Whole && frame.length == sample.size) ++read;
            }
        }
        std::printf("%zu %zu %s\n", read, samples.size(), paths[i]);
    }
    return 0;
}

int Rebuild(const char* referencePath, const char* cutPath, const char* outputPath) {
    const auto cut = ReadWhole(cutPath);
    const auto plan = PlanRebuild(ReadWhole(referencePath), cut);
    if (!plan) {
        std::printf("no plan\n");
        return 3;
    }
    std::size_t frames = 0;
    for (const auto& chunk : plan->recovery.sound)
        frames += chunk.frameSizes.size();
    const auto bytes = RebuiltClipBytes(*plan, cut);
    std::ofstream(outputPath, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::printf("%zu %zu %llu\n", plan->recovery.frames.size(), frames,
                static_cast<unsigned long long>(plan->silentFrames));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "frames") == 0) return Frames(argc - 2, argv + 2);
    if (argc == 5 && std::strcmp(argv[1], "rebuild") == 0) return Rebuild(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: aac_recovery_probe frames <clip>... | rebuild <reference> <cut clip> <output>\n");
    return 2;
}

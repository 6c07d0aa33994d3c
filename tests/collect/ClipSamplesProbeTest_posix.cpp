// The one reader of a clip's samples against ffprobe, on every real clip
// of clips/ (sample tables and fragments, ffmpeg's layouts and forms):
// each track's samples, in order, where ffprobe's packets lie and as large,
// the video's as long. (ffmpeg states the first AAC frame of a fragment
// longer, by the encoder's delay, than the packet it hands out.)
#include "ClipFixtures.h"
#include "ClipSamples.h"
#include "TestTree.h"

#include "ShellCommand_posix.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orvalen {
namespace {

using testing_support::RunShell;

// pos,size,duration of each packet of a stream, one a line, in ffprobe's
// order, which is the stream's decoding order; a packet's duration is the
// step to the next packet's decoding time (ffmpeg's own duration of a
// packet may differ from what the file states, as for the first sample of
// frag-first-in-moov.mp4), the last packet's its own.
std::vector<ClipSample> ProbedPackets(const std::filesystem::path& clip, std::size_t stream) {
    const auto ran = RunShell("ffprobe -v error -select_streams " + std::to_string(stream) +
                              " -show_entries packet=pos,size,duration,dts -of compact=p=0 '" + clip.string() + "'");
    std::vector<ClipSample> packets;
    std::vector<std::uint64_t> times;
    std::istringstream lines(ran.output);
    for (std::string line; std::getline(lines, line);) {
        // ffprobe adds a line for a packet's side data.
        if (line.find("pos=") == std::string::npos) continue;
        ClipSample packet;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '|');) {
            const auto equals = field.find('=');
            const std::string key = field.substr(0, equals);
            const std::string value = field.substr(equals + 1);
            if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) continue;
            if (key == "pos") packet.offset = std::stoull(value);
            if (key == "size") packet.size = static_cast<std::uint32_t>(std::stoul(value));
            if (key == "duration") packet.duration = static_cast<std::uint32_t>(std::stoul(value));
            if (key == "dts") times.push_back(std::stoull(value));
        }
        packets.push_back(packet);
    }
    if (times.size() == packets.size())
        for (std::size_t i = 0; i + 1 < packets.size(); ++i)
            packets[i].duration = static_cast<std::uint32_t>(times[i + 1] - times[i]);
    return packets;
}

// Samples that follow one another in the file as one: ffmpeg hands the
// samples of a chunk of PCM sound (one byte each, A-law) out as one packet.
// Such sound is compared so, any other track sample by sample.
std::vector<ClipSample> Joined(const std::vector<ClipSample>& samples) {
    std::vector<ClipSample> joined;
    for (const ClipSample& sample : samples) {
        if (!joined.empty() && joined.back().offset + joined.back().size == sample.offset) {
            joined.back().size += sample.size;
            joined.back().duration += sample.duration;
        } else {
            joined.push_back(sample);
        }
    }
    return joined;
}

TEST(ClipSamplesProbe, EveryTrackOfEveryClipIsTheStreamFfprobeReads) {
    if (!RunShell("command -v ffprobe").succeeded) {
        GTEST_SKIP() << "Debian's ffprobe is not installed (apt-get install ffmpeg)";
    }
    TestTree tree;
    const std::filesystem::path folder = HostPathOf(tree.Root());
    for (const char* name :
         {"ffmpeg-clip.mp4", "ffmpeg-faststart.mp4", "h264-aac.mp4", "h265.mp4", "h265-aac-faststart.mp4",
          "h264-aac-faststart.mp4", "h264-alaw.mp4", "frag-h264-aac-moof.mp4", "frag-h264-alaw.mp4", "frag-h265.mp4",
          "frag-cmaf-h264-aac.mp4", "frag-h265-aac-moof.mp4", "frag-first-in-moov.mp4"}) {
        SCOPED_TRACE(name);
        const std::string bytes = FixtureClip(name);
        const std::filesystem::path clip = folder / name;
        std::ofstream(clip, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const ClipSamplesRead read = ReadClipSamples(bytes);
        ASSERT_EQ(read.condition, ClipCondition::Intact);
        EXPECT_EQ(read.fragmented, std::string(name).starts_with("frag-"));
        for (std::size_t t = 0; t < read.tracks.size(); ++t) {
            SCOPED_TRACE(t);
            std::vector<ClipSample> probed = ProbedPackets(clip, t);
            if (read.tracks[t].handler != FourCC{'v', 'i', 'd', 'e'}) {
                std::vector<ClipSample> samples = read.tracks[t].samples;
                for (ClipSample& sample : samples)
                    sample.duration = 0;
                for (ClipSample& packet : probed)
                    packet.duration = 0;
                if (probed.size() == samples.size()) {
                    EXPECT_EQ(samples, probed);
                } else {
                    EXPECT_EQ(Joined(samples), Joined(probed));
                }
                continue;
            }
            EXPECT_EQ(read.tracks[t].samples, probed);
        }
    }
}

} // namespace
} // namespace orvalen

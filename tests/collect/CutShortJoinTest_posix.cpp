// Debian's ffmpeg joins a run whose middle clip was cut short inside its
// mdat box, as the merge script has ffmpeg join a run: the video holds the
// first clip whole, the frames of the cut clip whose bytes it holds whole
// (as many as the check counts as kept), and the last clip whole, at its
// own time, that is after the cut clip's whole length.
#include "ClipCheck.h"
#include "TestTree.h"
#include "Utf.h"

#include "ShellCommand_posix.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace orvalen {
namespace {

// The options before the list that the script's command must give ffmpeg.
// Without +discardcorrupt, ffmpeg 5.1 hands the cut clip's last, partial
// frame to the bitstream filter the concat reader puts before H.264, which
// fails on it and ends the whole input: the clips after the cut one are
// silently lost, and ffmpeg still exits with 0. With it, the partial frame
// is dropped where it is read.
constexpr const char* kJoinInputOptions = "-fflags +discardcorrupt -f concat -safe 0";

using testing_support::Ran;

// Runs a command through the shell without its standard error.
Ran RunShell(const std::string& command) { return testing_support::RunShell(command + " 2>/dev/null"); }

std::string Quoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    for (const char c : path.string()) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    return fields;
}

// The hashes of the decoded video frames, in the order they are shown.
std::vector<std::string> FrameHashes(const std::filesystem::path& clip) {
    const Ran ran = RunShell("ffmpeg -v error -i " + Quoted(clip) + " -map 0:v -f framemd5 -");
    EXPECT_TRUE(ran.succeeded) << "ffmpeg could not decode " << clip;
    std::vector<std::string> hashes;
    for (const std::string& line : Lines(ran.output)) {
        if (line[0] == '#') continue;
        std::string hash = Fields(line).back();
        hash.erase(0, hash.find_first_not_of(' '));
        hashes.push_back(hash);
    }
    return hashes;
}

struct Packet {
    std::int64_t pts = 0;
    std::int64_t duration = 0;
    std::uint64_t end = 0; // of its bytes in the file
};

// The video packets as ffprobe lists them, in the order of the file.
std::vector<Packet> VideoPackets(const std::filesystem::path& clip) {
    const Ran ran = RunShell(
        "ffprobe -v error -select_streams v -show_entries packet=pts,duration,pos,size -of csv=p=0 " + Quoted(clip));
    EXPECT_TRUE(ran.succeeded) << "ffprobe could not read " << clip;
    std::vector<Packet> packets;
    for (const std::string& line : Lines(ran.output)) {
        // In ffprobe's order of the fields: pts, duration, size, pos.
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() < 4) continue;
        packets.push_back(
            {std::stoll(fields[0]), std::stoll(fields[1]), std::stoull(fields[3]) + std::stoull(fields[2])});
    }
    return packets;
}

double LastVideoTime(const std::filesystem::path& clip) {
    const Ran ran =
        RunShell("ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 " + Quoted(clip));
    double last = 0;
    for (const std::string& line : Lines(ran.output))
        last = std::max(last, std::stod(line));
    return last;
}

// The three clips joined as the script joins a run.
bool Join(const std::vector<std::filesystem::path>& clips, const std::filesystem::path& joined) {
    const std::filesystem::path list = joined.parent_path() / "list.txt";
    std::ofstream listFile(list);
    for (const std::filesystem::path& clip : clips)
        listFile << "file " << Quoted(clip) << "\n";
    listFile.close();
    return RunShell(std::string("ffmpeg -v error -y ") + kJoinInputOptions + " -i " + Quoted(list) + " -c copy " +
                    Quoted(joined))
        .succeeded;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CutShortJoin, TheFramesTheCheckKeepsAreJoinedAndTheNextClipWholeAtItsOwnTime) {
    if (!RunShell("command -v ffmpeg && command -v ffprobe").succeeded) {
        GTEST_SKIP() << "Debian's ffmpeg and ffprobe are not installed (apt-get install ffmpeg)";
    }
    namespace fs = std::filesystem;
    TestTree tree;
    const fs::path folder = HostPathOf(tree.Root());
    // Three seconds of ten frames a second each, with sound, index first,
    // each clip's pictures its own.
    const char* pictures[] = {"testsrc=duration=3:size=64x48:rate=10", "testsrc2=duration=3:size=64x48:rate=10",
                              "testsrc=duration=3:size=64x48:rate=10,negate"};
    std::vector<fs::path> clips;
    for (const std::string picture : pictures) {
        const fs::path clip = folder / ("clip" + std::to_string(clips.size()) + ".mp4");
        ASSERT_TRUE(
            RunShell("ffmpeg -v error -y -f lavfi -i " + picture +
                     " -f lavfi -i sine=duration=3:sample_rate=8000 -c:v libx264 -g 10 -pix_fmt yuv420p -c:a aac "
                     "-b:a 8k -shortest -movflags +faststart " +
                     Quoted(clip))
                .succeeded)
            << "ffmpeg could not make " << clip;
        clips.push_back(clip);
    }
    const std::vector<std::string> first = FrameHashes(clips[0]);
    const std::vector<std::string> cutWhole = FrameHashes(clips[1]);
    const std::vector<std::string> last = FrameHashes(clips[2]);
    const std::vector<Packet> packets = VideoPackets(clips[1]);
    ASSERT_EQ(cutWhole.size(), 30u);
    ASSERT_EQ(packets.size(), 30u);
    // The frames in the order they are shown, by their packets' times.
    std::vector<std::int64_t> shown;
    for (const Packet& packet : packets)
        shown.push_back(packet.pts);
    std::sort(shown.begin(), shown.end());

    const fs::path wholeJoined = folder / "whole.mp4";
    ASSERT_TRUE(Join(clips, wholeJoined));
    ASSERT_EQ(FrameHashes(wholeJoined).size(), 90u);
    const double lastTimeAfterWhole = LastVideoTime(wholeJoined);

    const std::string bytes = ReadFile(clips[1]);
    const std::size_t data = bytes.find("mdat") + 4;
    ASSERT_NE(data, std::string::npos + 4);
    for (const int quarter : {1, 2, 3}) {
        const std::size_t length = data + (bytes.size() - data) * quarter / 4;
        const fs::path cut = folder / ("cut" + std::to_string(quarter) + ".mp4");
        std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(length));
        SCOPED_TRACE("cut at " + std::to_string(length) + " of " + std::to_string(bytes.size()));

        const ClipCheckResult check = CheckClip(tree.Path(Ascii(cut.filename().string())));
        ASSERT_EQ(check.condition, ClipCondition::CutShort);
        // What ffprobe says lies whole in the file, from the other side.
        std::set<std::int64_t> keptTimes;
        std::int64_t keptTicks = 0;
        std::int64_t wholeTicks = 0;
        for (const Packet& packet : packets) {
            wholeTicks += packet.duration;
            if (packet.end > length) continue;
            keptTimes.insert(packet.pts);
            keptTicks += packet.duration;
        }
        EXPECT_EQ(check.length.keptTicks, static_cast<std::uint64_t>(keptTicks));
        EXPECT_EQ(check.length.wholeTicks, static_cast<std::uint64_t>(wholeTicks));

        const fs::path joined = folder / "joined.mp4";
        ASSERT_TRUE(Join({clips[0], cut, clips[2]}, joined));
        std::vector<std::string> expected = first;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (keptTimes.count(shown[i])) expected.push_back(cutWhole[i]);
        }
        expected.insert(expected.end(), last.begin(), last.end());
        EXPECT_EQ(FrameHashes(joined), expected);
        // The last clip starts where the cut clip would have ended: its
        // frames have the times they have after the whole clip.
        EXPECT_EQ(LastVideoTime(joined), lastTimeAfterWhole);
    }
}

} // namespace
} // namespace orvalen

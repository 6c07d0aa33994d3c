// Debian's ffmpeg decodes the rebuilt clips: for each pair of codings, the
// finished clip cut at random offsets of its data (its "mdat" size at 0)
// and the clip that a killed writer left, rebuilt with the reference, give
// every whole frame, bit for bit the first frames of the finished clip;
// ffprobe sees the reference's streams, and AAC sound keeps every whole
// frame, bit for bit the finished clip's first packets, and decodes with
// not a word from the decoder.
#include "ClipRebuild.h"
#include "RebuildCases.h"
#include "RecoveryFixtures.h"

#include "ShellCommand_posix.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace orvalen {
namespace {

using testing_support::Ran;

using testing_support::RunShell;

bool HaveFfmpeg() {
    return RunShell("ffmpeg -version >/dev/null 2>&1").succeeded &&
           RunShell("ffprobe -version >/dev/null 2>&1").succeeded;
}

// A folder of its own under the temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder() {
        path_ = std::filesystem::temp_directory_path() / ("orvalen-rebuild-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The time of each picture, as ffprobe reads it from the clip's tables:
// the decoded pictures' md5s do not tell it.
std::vector<std::string> FrameMd5s(const std::filesystem::path& clip, const std::string& options) {
    const auto ran = RunShell("ffmpeg -v error -i '" + clip.string() + "' " + options + " -f framemd5 - 2>/dev/null");
    std::vector<std::string> lines;
    std::istringstream in(ran.output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

std::vector<std::string> PictureTimes(const std::filesystem::path& clip) {
    const auto ran = RunShell("ffprobe -v error -select_streams v -show_entries packet=pts_time,duration_time "
                              "-of csv=p=0 '" +
                              clip.string() + "' 2>/dev/null");
    std::vector<std::string> lines;
    std::istringstream in(ran.output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The md5 of each decoded picture, in order (framemd5's lines without its
// comments; the stream, times and size stay, so a frame at another time
// differs too).
std::vector<std::string> PictureMd5s(const std::filesystem::path& clip) { return FrameMd5s(clip, "-map 0:v"); }

// The size and md5 of each sound packet as the clip holds it, in order.
// Their times are compared by the first packet's (the edit lists).
std::vector<std::string> SoundPacketMd5s(const std::filesystem::path& clip) {
    std::vector<std::string> packets;
    for (const auto& line : FrameMd5s(clip, "-map 0:a -c copy")) {
        // stream, dts, pts, duration, size, md5[, side data]
        std::istringstream fields(line);
        std::string field, packet;
        for (int i = 0; i < 6 && std::getline(fields, field, ','); ++i)
            if (i >= 4) packet += field;
        packets.push_back(packet);
    }
    return packets;
}

struct Tally {
    std::size_t cuts = 0;
    std::size_t kept = 0;
    std::size_t whole = 0;
    std::size_t soundKept = 0; // AAC frames
    std::size_t soundWhole = 0;
};

// Rebuilds one cut clip and checks its pictures, and when `probe` is set
// its streams and sound.
struct Finished {
    std::vector<std::string> md5s;
    std::vector<std::string> times;
    std::vector<std::string> soundMd5s; // of AAC packets
    std::string soundStart;             // the first sound packet's time, in its time base
};

// The presentation time of the first sound packet, as the edit list shows it.
std::string SoundStart(const std::filesystem::path& clip) {
    const auto ran = RunShell("ffprobe -v error -select_streams a -show_entries packet=pts -read_intervals %+#1 "
                              "-of csv=p=0 '" +
                              clip.string() + "' 2>/dev/null");
    return ran.output;
}

void CheckRebuilt(const CodingPair& pair, const std::string& cutClip, std::size_t whole, std::size_t wholeSound,
                  const Finished& finished, const std::filesystem::path& folder, bool probe, Tally& tally) {
    const auto plan = PlanRebuild(RecoveryClip(std::string(pair.name) + "-ref.mp4"), cutClip);
    ++tally.cuts;
    tally.whole += whole;
    if (whole == 0) {
        EXPECT_FALSE(plan);
        return;
    }
    ASSERT_TRUE(plan);
    const auto path = folder / (std::string(pair.name) + "-rebuilt.mp4");
    WriteFile(path, RebuiltClipBytes(*plan, cutClip));
    const auto md5s = PictureMd5s(path);
    tally.kept += md5s.size();
    ASSERT_EQ(md5s.size(), whole);
    if (pair.bFrames) {
        // Shown in their order, each at its time: pictures that the cut
        // took leave their time empty, so each decoded picture is the
        // finished clip's of its time, and they come in the order shown.
        std::size_t at = 0;
        for (std::size_t i = 0; i < whole; ++i) {
            while (at < finished.md5s.size() && finished.md5s[at] != md5s[i])
                ++at;
            EXPECT_LT(at, finished.md5s.size()) << "frame " << i << ": " << md5s[i];
        }
    } else {
        for (std::size_t i = 0; i < whole; ++i)
            EXPECT_EQ(md5s[i], finished.md5s[i]) << "frame " << i;
    }
    if (std::string(pair.soundCodec) == "aac") {
        // Every whole AAC frame, at its time, bit for bit; silence after.
        const auto sound = SoundPacketMd5s(path);
        tally.soundWhole += wholeSound;
        ASSERT_GE(sound.size(), wholeSound);
        std::size_t same = 0;
        while (same < wholeSound && sound[same] == finished.soundMd5s[same])
            ++same;
        tally.soundKept += same;
        EXPECT_EQ(same, wholeSound);
    }
    if (!probe) return;
    const auto times = PictureTimes(path);
    ASSERT_EQ(times.size(), whole);
    // In decoding order; with B-frames the last picture lasts up to the
    // end of the last one shown, so only the times are compared.
    const auto time = [&](const std::string& line) { return pair.bFrames ? line.substr(0, line.find(',')) : line; };
    for (std::size_t i = 0; i < whole; ++i)
        EXPECT_EQ(time(times[i]), time(finished.times[i])) << "frame " << i;

    const auto streams = RunShell("ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 '" +
                                  path.string() + "' 2>&1");
    EXPECT_TRUE(streams.succeeded);
    std::string expected = std::string(pair.videoCodec) + ",video\n";
    if (*pair.soundCodec) expected += std::string(pair.soundCodec) + ",audio\n";
    EXPECT_EQ(streams.output, expected);
    // The sound starts where the finished clip's does.
    if (*pair.soundCodec) {
        EXPECT_EQ(SoundStart(path), finished.soundStart);
    }
    if (std::string(pair.soundCodec) == "aac") {
        // Not a word from the decoder.
        const auto sound =
            RunShell("ffmpeg -v error -i '" + path.string() + "' -map 0:a -f s16le - 2>" + (folder / "log").string());
        EXPECT_TRUE(sound.succeeded);
        EXPECT_FALSE(sound.output.empty());
        std::ifstream log(folder / "log");
        const std::string errors((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_EQ(errors, "");
    }
}

TEST(RebuildDecodeTest, KeepsEveryWholeFrameBitExact) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    TempFolder folder;
    // One fixed seed: the same cuts on every run.
    std::mt19937_64 random(20261215);
    std::ostringstream table;
    table << "pair        cuts  frames kept / whole  AAC frames kept / whole\n";
    for (const auto& pair : CodingPairs()) {
        SCOPED_TRACE(pair.name);
        const std::string name = pair.name;
        const auto clip = RecoveryClip(name + ".mp4");
        const auto finishedPath = folder.Path() / (name + ".mp4");
        WriteFile(finishedPath, clip);
        const Finished finished{PictureMd5s(finishedPath), PictureTimes(finishedPath), SoundPacketMd5s(finishedPath),
                                SoundStart(finishedPath)};
        const auto frames = TrackSamples(clip, "vide");
        const auto soundFrames = TrackSamples(clip, "soun");
        ASSERT_EQ(finished.md5s.size(), frames.size());
        ASSERT_EQ(finished.times.size(), frames.size());
        const auto data = FirstDataBox(clip);
        Tally tally;
        std::uniform_int_distribution<std::uint64_t> offsets(data.offset + 8, data.end);
        for (int i = 0; i < 20; ++i) {
            const auto cut = offsets(random);
            SCOPED_TRACE("cut at " + std::to_string(cut));
            // The streams are probed on the first cut and the killed writer's clip.
            CheckRebuilt(pair, CutAt(clip, cut), WholeBefore(frames, cut), WholeBefore(soundFrames, cut), finished,
                         folder.Path(), i == 0, tally);
        }
        // The killed writer wrote the finished clip's data up to the kill,
        // behind the same boxes, and left the "mdat" box's size at 0.
        const auto killed = RecoveryClip(name + "-killed.mp4");
        ASSERT_EQ(killed.substr(0, data.offset), clip.substr(0, data.offset));
        ASSERT_EQ(killed.substr(data.offset, 8), std::string("\0\0\0\0mdat", 8));
        SCOPED_TRACE("killed writer");
        CheckRebuilt(pair, killed, WholeBefore(frames, killed.size()), WholeBefore(soundFrames, killed.size()),
                     finished, folder.Path(), true, tally);
        table << name << std::string(12 - name.size(), ' ') << tally.cuts << "    " << tally.kept << " / "
              << tally.whole << "            " << tally.soundKept << " / " << tally.soundWhole << "\n";
    }
    std::cout << table.str();
}

} // namespace
} // namespace orvalen

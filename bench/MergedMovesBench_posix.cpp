// The checks around --move-merged against their floors: verifying a
// written video (its own index read with the console's reader) against
// reading its moov box once in a plain loop, and moving a day's 1,440
// clips out of 24 hour folders (with the note of their move and the
// folders left empty removed).
//   merged_moves_bench <video.mp4> [benchmark flags]
#include "MediaCounts.h"
#include "MergedMoves.h"
#include "MoveHost.h"
#include "VideoVerify.h"

#include "HostPath_posix.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Set in main before the benchmarks run, since the registered functions receive nothing but the
// state.
std::string g_video;

// The first byte weighs most: 00 00 01 00 gives 256. Up to eight bytes fit the result.
std::uint64_t BigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// The floor: the top-level headers walked to the moov box, which is read
// whole.
std::size_t ReadMoovOnce(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::vector<unsigned char> moov;
    std::uint64_t offset = 0;
    unsigned char header[16];
    // Sixteen bytes cover both the short header and the one with a 64-bit size. Fewer than eight
    // means the end of the file or a failed read, and ends the walk.
    while (::pread(fd, header, 16, static_cast<off_t>(offset)) >= 8) {
        std::uint64_t size = BigEndian(header, 4);
        std::uint64_t headerSize = 8;
        // A 32-bit size of 1 says that the real size stands in the eight bytes after the type.
        if (size == 1) {
            size = BigEndian(header + 8, 8);
            headerSize = 16;
        }
        // A size below its own header cannot be a box, and a size of 0 would keep the walk at the
        // same offset for ever.
        if (size < headerSize) break;
        if (header[4] == 'm' && header[5] == 'o' && header[6] == 'o' && header[7] == 'v') {
            moov.resize(size);
            // A short read empties the buffer, so the function returns 0 as it does when there is
            // no such box.
            if (::pread(fd, moov.data(), size, static_cast<off_t>(offset)) != static_cast<ssize_t>(size)) moov.clear();
            break;
        }
        offset += size;
    }
    ::close(fd);
    return moov.size();
}

void ReadMoov(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadMoovOnce(g_video));
}
BENCHMARK(ReadMoov)->Unit(benchmark::kMillisecond);

// The expected counts are read once, off the clock. Each round then reads the file's index again
// and compares, so the reading is part of the time measured.
void VerifyWrittenVideo(benchmark::State& state) {
    const orvalen::MediaCounts counts = orvalen::ReadFileMediaCounts(orvalen::FromHostPath(g_video));
    orvalen::ClipsHeld held;
    orvalen::AddClip(held, u"all", counts);
    for (auto _ : state) {
        const orvalen::VideoVerdict verdict =
            orvalen::VerifyVideo(orvalen::ReadFileMediaCounts(orvalen::FromHostPath(g_video)), held);
        if (!verdict.Verified()) state.SkipWithError("the video does not verify against its own counts");
        benchmark::DoNotOptimize(verdict);
    }
}
BENCHMARK(VerifyWrittenVideo)->Unit(benchmark::kMillisecond);

// A day of clips, empty files (a rename does not read them), moved as one
// video's.
void MoveADaysClips(benchmark::State& state) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/orvalen-move-bench-XXXXXX";
    const std::string root = ::mkdtemp(pattern);
    const std::string source = root + "/cams/Porch";
    const std::string target = root + "/videos";
    const std::string dir = root + "/merged";
    std::vector<std::u16string> paths;
    for (auto _ : state) {
        // The round before moved the clips away, so the folders and all 1,440 files are made anew
        // with the clock stopped.
        state.PauseTiming();
        std::system(("rm -rf '" + root + "'/* && mkdir -p '" + target + "' '" + dir + "'").c_str());
        paths.clear();
        for (int hour = 0; hour < 24; ++hour) {
            char folder[64];
            // Hour 9 and minute 5 give "/2019Y07M18D09H/05M00S.mp4".
            std::snprintf(folder, sizeof folder, "/2019Y07M18D%02dH", hour);
            orvalen::MakeFolders(orvalen::FromHostPath(source + folder));
            for (int minute = 0; minute < 60; ++minute) {
                char name[32];
                std::snprintf(name, sizeof name, "/%02dM00S.mp4", minute);
                const std::string path = source + folder + name;
                ::close(::open(path.c_str(), O_WRONLY | O_CREAT, 0666));
                paths.push_back(orvalen::FromHostPath(path));
            }
        }
        std::vector<orvalen::PlanItem> items;
        for (const std::u16string& path : paths)
            items.push_back({path});
        orvalen::PlannedList list;
        list.video = orvalen::FromHostPath(target + "/Porch_2019_07_18_090000.mp4");
        list.first = 0;
        // The end is one past the last item, so 0 to 1,440 covers the whole day.
        list.end = items.size();
        orvalen::MergedMoves moves(orvalen::FromHostPath(source), orvalen::FromHostPath(dir),
                                   orvalen::FromHostPath(target));
        state.ResumeTiming();
        moves.Move(list, items);
        if (moves.Moved() != paths.size()) state.SkipWithError("not every clip moved");
    }
    std::system(("rm -rf '" + root + "'").c_str());
}
// The rounds are fixed because the library would otherwise choose their number from the timed
// part, while the untimed setup costs each round as well.
BENCHMARK(MoveADaysClips)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // This takes the benchmark flags out of argv, so it has to come before the count is tested and
    // the video's path is read from argv[1].
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: merged_moves_bench <video.mp4> [benchmark flags]\n");
        return 2;
    }
    g_video = argv[1];
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

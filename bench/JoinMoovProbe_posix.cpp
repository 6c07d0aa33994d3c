// The memory a join's "moov" box takes to build: one real clip's tables
// held `count` times over without their entries per sample, as the console
// holds the tables of every clip of a video, then the plan and the box
// written to a sink that keeps nothing, each clip's entries read from the
// file again when its turn comes, as the console reads them. Prints the
// box's size, the time and the peak resident size of the process.
//   join_moov_probe CLIP.mp4 [count (1440)]
#include "JoinPlan.h"
#include "JoinVideo.h"
#include "JoinedMovie.h"
#include "Utf.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    using namespace orvalen;
    if (argc < 2) {
        std::fprintf(stderr, "usage: join_moov_probe CLIP.mp4 [count]\n");
        return 2;
    }
    const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1440;
    const auto start = std::chrono::steady_clock::now();
    const std::optional<ClipTables> clip = ReadClipTables(FromUtf8(argv[1])).tables;
    if (!clip) {
        std::fprintf(stderr, "not a clip the program joins itself\n");
        return 1;
    }
    ClipTables shed = *clip;
    ShedSampleEntries(shed);
    const std::vector<ClipTables> clips(count, shed);
    const std::optional<JoinPlan> plan = PlanJoin(clips, 4096);
    if (!plan) return 1;
    std::uint64_t written = 0;
    std::optional<ClipTables> held;
    const WholeTables whole = [&](std::size_t) -> const ClipTables& {
        held = ReadClipTables(FromUtf8(argv[1])).tables;
        return *held;
    };
    WriteJoinedMovie(clips, *plan, whole, [&written](std::string_view bytes) { written += bytes.size(); });
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%zu clips: moov %.1f MiB, %.2f s, peak resident %.1f MiB\n", count, written / 1048576.0,
                took.count(), usage.ru_maxrss / 1024.0);
    return 0;
}

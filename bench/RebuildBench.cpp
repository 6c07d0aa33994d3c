// rebuild_bench <reference> <cut clip> <output> [runs]
// The rebuild of a cut clip against the floor of reading that clip once:
// both files are read whole, as the rebuild reads them; the rebuild is
// PlanRebuild and WriteRebuiltClip streaming into plain writes to
// <output>, as the Run writes a rebuilt clip. One line on the standard
// output:
//   cut_bytes frames read_s rebuild_s ratio read_cpu_s rebuild_cpu_s cpu_ratio with_reads_s
// Times are the fastest of the runs, alternating the two, after one
// untimed run of each; with_reads_s is the rebuild with the reading of
// both clips, as a caller that starts from the files pays it.
#include "BenchHost.h"
#include "ClipRebuild.h"
#include "MovieWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadWhole(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot open ") + path);
    in.seekg(0, std::ios::end);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

struct Timed {
    double clock = std::numeric_limits<double>::max();
    double cpu = std::numeric_limits<double>::max();
};

template <typename Work> void Time(Timed& best, Work work) {
    const auto cpu = orvalen::ProcessCpuSeconds();
    const auto start = Clock::now();
    work();
    best.clock = std::min(best.clock, std::chrono::duration<double>(Clock::now() - start).count());
    best.cpu = std::min(best.cpu, orvalen::ProcessCpuSeconds() - cpu);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: rebuild_bench <reference> <cut clip> <output> [runs]\n");
        return 2;
    }
    const int runs = argc > 4 ? std::atoi(argv[4]) : 5;
    const char* referencePath = argv[1];
    const char* cutPath = argv[2];
    const std::filesystem::path output = argv[3];
    const auto reference = ReadWhole(referencePath);
    const auto cut = ReadWhole(cutPath);
    std::size_t frames = 0;
    std::size_t checksum = 0;
    const auto rebuild = [&](const std::string& referenceClip, const std::string& cutClip) {
        const auto plan = orvalen::PlanRebuild(referenceClip, cutClip);
        if (!plan) throw std::runtime_error("no plan");
        frames = plan->recovery.frames.size();
        orvalen::PlainWriteFile(output, [&](const orvalen::PlainPieces& sink) {
            orvalen::WriteRebuiltClip(*plan, cutClip, [&](std::string_view bytes) {
                sink(bytes);
                checksum += bytes.size();
            });
        });
    };
    Timed read, rebuilt, withReads;
    for (int run = 0; run <= runs; ++run) {
        Timed ignored;
        Time(run == 0 ? ignored : read, [&] { checksum += ReadWhole(cutPath).size(); });
        Time(run == 0 ? ignored : rebuilt, [&] { rebuild(reference, cut); });
        Time(run == 0 ? ignored : withReads, [&] { rebuild(ReadWhole(referencePath), ReadWhole(cutPath)); });
    }
    std::printf("%zu %zu %.6f %.6f %.2f %.6f %.6f %.2f %.6f\n", cut.size(), frames, read.clock, rebuilt.clock,
                rebuilt.clock / read.clock, read.cpu, rebuilt.cpu, read.cpu > 0 ? rebuilt.cpu / read.cpu : 0.0,
                withReads.clock);
    return checksum == 0 ? 1 : 0;
}

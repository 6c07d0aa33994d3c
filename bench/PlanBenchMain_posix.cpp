// plan_bench <clips> <folder> [runs]
#include "PlanBench.h"

#include "Utf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: plan_bench <clips> <folder> [runs]\n");
        return 2;
    }
    orvalen::PlanBenchOptions options;
    options.clips = std::strtoull(argv[1], nullptr, 10);
    // Text that is no number reads as 0, and RunPlanBench still makes one timed run for a count
    // below 1.
    options.runs = argc > 3 ? std::atoi(argv[3]) : 5;
    options.folder = std::filesystem::absolute(argv[2]);
    // The core spells paths with backslashes on every host.
    options.tmp_dir = orvalen::FromUtf8(options.folder.string());
    // Changes only this copy, /tmp/lists to \tmp\lists; options.folder keeps the host's slashes
    // for the directory walks.
    std::replace(options.tmp_dir.begin(), options.tmp_dir.end(), u'/', u'\\');
    return orvalen::RunPlanBench(options);
}

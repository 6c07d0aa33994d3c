// plan_bench.exe <clips> <folder> [runs]
#include "PlanBench.h"

#include "WideText_win.h"

#include <cstdio>
#include <cstdlib>

int wmain(int argc, wchar_t** argv) {
    // The program name counts too: argc is 3 with both required arguments and no run count, which
    // then falls back to 5.
    if (argc < 3) {
        std::fprintf(stderr, "usage: plan_bench <clips> <folder> [runs]\n");
        return 2;
    }
    orvalen::PlanBenchOptions options;
    options.clips = std::wcstoull(argv[1], nullptr, 10);
    // Base 10 ignores prefixes, so 0x10 reads as 0.
    options.runs = argc > 3 ? std::wcstol(argv[3], nullptr, 10) : 5;
    options.folder = std::filesystem::absolute(argv[2]);
    options.tmp_dir = orvalen::FromWide(options.folder.wstring());
    return orvalen::RunPlanBench(options);
}

// clipcheck_bench.exe <folder> <scratch folder> [runs] [wait per open and read, in microseconds]
#include "ClipCheckBench.h"

#include "WideText_win.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: clipcheck_bench <folder> <scratch folder> [runs] [wait_us]\n");
        return 2;
    }
    // A count that is zero, negative or not a number becomes 1, because the medians need at least
    // one run.
    const int runs = argc > 3 ? std::max(1, static_cast<int>(std::wcstol(argv[3], nullptr, 10))) : 5;
    // Text without leading digits gives 0, which leaves the slow-device double out.
    const std::chrono::microseconds perRequest(argc > 4 ? std::wcstol(argv[4], nullptr, 10) : 0);
    return orvalen::RunClipCheckBench(orvalen::FromWide(argv[1]), orvalen::FromWide(argv[2]), runs, perRequest);
}

// clipcheck_bench <folder> <scratch folder> [runs] [wait per open and read, in microseconds]
#include "ClipCheckBench.h"

#include "Utf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The core spells paths with backslashes on every host.
std::u16string CorePath(const char* path) {
    std::u16string core = orvalen::FromUtf8(path);
    std::replace(core.begin(), core.end(), u'/', u'\\');
    return core;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: clipcheck_bench <folder> <scratch folder> [runs] [wait_us]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::chrono::microseconds perRequest(argc > 4 ? std::atoi(argv[4]) : 0);
    return orvalen::RunClipCheckBench(CorePath(argv[1]), CorePath(argv[2]), runs, perRequest);
}

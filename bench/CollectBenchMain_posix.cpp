// collect_bench <folder> [--list]
#include "CollectBench.h"

#include "PathSeparators.h"
#include "Utf.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: collect_bench <folder> [--list]\n");
        return 2;
    }
    const bool listing = argc > 2 && std::strcmp(argv[2], "--list") == 0;
    // The core spells paths with backslashes on every host.
    const std::u16string root = orvalen::WithSeparators(orvalen::FromUtf8(argv[1]), u'\\');
    return orvalen::RunCollectBench(root, listing);
}

// collect_bench <folder> [--list]
#include "CollectBench.h"

#include "Utf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: collect_bench <folder> [--list]\n");
        return 2;
    }
    const bool listing = argc > 2 && std::strcmp(argv[2], "--list") == 0;
    // The core spells paths with backslashes on every host.
    std::u16string root = orvalen::FromUtf8(argv[1]);
    std::replace(root.begin(), root.end(), u'/', u'\\');
    return orvalen::RunCollectBench(root, listing);
}

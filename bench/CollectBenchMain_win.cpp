// collect_bench.exe <folder> [--list]
#include "CollectBench.h"

#include "WideText_win.h"

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: collect_bench <folder> [--list]\n");
        return 2;
    }
    // The flag is recognised just as the second argument and in this exact spelling; other text
    // there leaves the count alone on the output.
    const bool listing = argc > 2 && std::wcscmp(argv[2], L"--list") == 0;
    return orvalen::RunCollectBench(orvalen::FromWide(argv[1]), listing);
}

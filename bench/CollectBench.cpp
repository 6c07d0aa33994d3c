/*
 * Times the search and the filter as one span, with the clock stopped before any path is converted
 * or printed.
 */
#include "CollectBench.h"

#include "ClipFilter.h"
#include "FindFiles.h"
#include "Utf.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace orvalen {

int RunCollectBench(const std::u16string& root, bool listing) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::u16string> files;
    FindFiles(files, root, u"*.mp4");
    // The filter works on the list in place, so the listing and the count below show what it left.
    ValidateFileStructures(files);
    const auto took = std::chrono::steady_clock::now() - start;

    if (listing) {
        for (const std::u16string& file : files)
            std::printf("%s\n", ToUtf8(file).c_str());
    }
    std::printf("%zu\n", files.size());
    std::fprintf(stderr, "search and filter: %.1f ms\n", std::chrono::duration<double, std::milli>(took).count());
    return 0;
}

} // namespace orvalen

#include "VideoSizes.h"

#include <stdexcept>

namespace orvalen {

std::optional<std::uint64_t> LargestFile(std::u16string_view fileSystem) {
    // FAT keeps a file's size in 32 bits.
    if (fileSystem == u"FAT" || fileSystem == u"FAT32") return std::uint64_t{0xFFFFFFFF};
    return std::nullopt;
}

std::optional<OversizedVideo> FirstOversizedVideo(const MergePlan& plan, std::span<const PlanItem> items,
                                                  std::span<const ClipCheckResult> results,
                                                  const std::u16string& fileSystem) {
    const std::optional<std::uint64_t> largest = LargestFile(fileSystem);
    if (!largest) return std::nullopt;
    if (items.size() != results.size()) throw std::invalid_argument("one check result per planned item");
    for (const PlannedList& list : plan.lists) {
        if (list.first > list.end || list.end > items.size())
            throw std::out_of_range("a planned list refers to items the plan was not made from");
        // Stream copy writes about the clips' own bytes; what the video's
        // index adds or the headers save is small beside a limit of 4 GiB.
        std::uint64_t size = 0;
        for (std::size_t i = list.first; i < list.end; ++i) {
            if (!items[i].leftOut) size += results[i].size;
        }
        if (size > *largest) return OversizedVideo{list.video, size, fileSystem, *largest};
    }
    return std::nullopt;
}

} // namespace orvalen

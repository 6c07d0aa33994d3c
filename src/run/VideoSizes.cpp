/*
 * Adds up, for each list of a merge plan, the bytes and the playing time of its clips, leaving out
 * the items marked so, and finds the first video to be written that is too large for a FAT drive.
 * Items, check results and rebuilds are matched by index alone, so both sums begin with
 * CheckPlanItems. FirstOversizedVideo adds nothing up: it reads the size each PreparedVideo
 * already holds.
 */
#include "VideoSizes.h"

#include <stdexcept>

namespace orvalen {

std::optional<std::uint64_t> LargestFile(std::u16string_view fileSystem) {
    // FAT keeps a file's size in 32 bits.
    if (fileSystem == u"FAT" || fileSystem == u"FAT32") return std::uint64_t{0xFFFFFFFF};
    return std::nullopt;
}

namespace {

// Throws before anything is added up, because the loops that follow index the spans without bounds
// checks. An empty list (first equal to end) passes and gives a sum of zero.
void CheckPlanItems(const MergePlan& plan, std::span<const PlanItem> items, std::span<const ClipCheckResult> results) {
    if (items.size() != results.size()) throw std::invalid_argument("one check result per planned item");
    for (const PlannedList& list : plan.lists) {
        if (list.first > list.end || list.end > items.size())
            throw std::out_of_range("a planned list refers to items the plan was not made from");
    }
}

} // namespace

std::vector<std::uint64_t> VideoSizes(const MergePlan& plan, std::span<const PlanItem> items,
                                      std::span<const ClipCheckResult> results) {
    CheckPlanItems(plan, items, results);
    std::vector<std::uint64_t> sizes;
    sizes.reserve(plan.lists.size());
    for (const PlannedList& list : plan.lists) {
        // Stream copy writes about the clips' own bytes; what the video's
        // index adds or the headers save is small beside them.
        std::uint64_t size = 0;
        for (std::size_t i = list.first; i < list.end; ++i) {
            if (!items[i].leftOut) size += results[i].size;
        }
        sizes.push_back(size);
    }
    return sizes;
}

std::vector<std::chrono::duration<double>> ExpectedLengths(const MergePlan& plan, std::span<const PlanItem> items,
                                                           std::span<const ClipCheckResult> results,
                                                           std::span<const ClipRebuild> rebuilds) {
    CheckPlanItems(plan, items, results);
    std::vector<std::chrono::duration<double>> kept(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ClipLength& length = results[i].length;
        kept[i] = items[i].cutShort ? length.Kept() : length.Whole();
    }
    for (const ClipRebuild& rebuild : rebuilds) {
        if (rebuild.clip >= items.size()) throw std::out_of_range("a rebuild of a clip the plan was not made from");
        // Replaces the length taken from the check, so this loop must run after the one above. If
        // two rebuilds named the same clip, the last would count.
        kept[rebuild.clip] = rebuild.Length().Kept();
    }
    std::vector<std::chrono::duration<double>> lengths;
    lengths.reserve(plan.lists.size());
    for (const PlannedList& list : plan.lists) {
        std::chrono::duration<double> length{};
        for (std::size_t i = list.first; i < list.end; ++i) {
            if (!items[i].leftOut) length += kept[i];
        }
        lengths.push_back(length);
    }
    return lengths;
}

std::optional<OversizedVideo> FirstOversizedVideo(const MergePlan& plan, std::span<const PreparedVideo> videos,
                                                  const std::u16string& fileSystem) {
    const std::optional<std::uint64_t> largest = LargestFile(fileSystem);
    if (!largest) return std::nullopt;
    // videos[l] belongs to plan.lists[l]; the shorter of the two ends the loop.
    for (std::size_t l = 0; l < videos.size() && l < plan.lists.size(); ++l) {
        // Strictly greater: on FAT32 a video of 4,294,967,295 bytes still fits, and one of
        // 4,294,967,296 is the first that does not.
        if (videos[l].use == VideoUse::Write && videos[l].size > *largest)
            return OversizedVideo{plan.lists[l].video, videos[l].size, fileSystem, *largest};
    }
    return std::nullopt;
}

} // namespace orvalen

#pragma once
// Whether the target can hold the planned videos: a file system such as
// FAT32 holds no file of 4 GiB or more, and ffmpeg stops there with a
// video cut off. Computed from the plan and the clips' sizes, before
// anything is written, so that such a Run is refused whole.
#include "ClipCheck.h"
#include "MergePlan.h"
#include "PreparedVideo.h"
#include "RunRebuild.h"

#include <chrono>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// The largest file of the file system of that name (FileSystemName): 4 GiB
// less one byte on "FAT" and "FAT32"; no limit for any other name, or when
// the name is not known (empty).
std::optional<std::uint64_t> LargestFile(std::u16string_view fileSystem);

// A planned video larger than the target's file system can hold.
struct OversizedVideo {
    std::u16string video;      // its path, as the script names it to ffmpeg
    std::uint64_t size = 0;    // what its clips add up to, in bytes
    std::u16string fileSystem; // of the target folder
    std::uint64_t largestFile = 0;

    friend bool operator==(const OversizedVideo&, const OversizedVideo&) = default;
};

// What each list of the plan, in its order, adds up to: the sizes of its
// merged clips. `results` are the check results of the plan's items, in the
// same order.
std::vector<std::uint64_t> VideoSizes(const MergePlan& plan, std::span<const PlanItem> items,
                                      std::span<const ClipCheckResult> results);

// How long each list's video should last, in the plan's order: an intact
// clip whole, a clip cut short with what it holds, a rebuilt clip (by its
// place among the items, `ClipRebuild::clip`) with the pictures it keeps,
// since the check gave the damaged clip no length.
std::vector<std::chrono::duration<double>> ExpectedLengths(const MergePlan& plan, std::span<const PlanItem> items,
                                                           std::span<const ClipCheckResult> results,
                                                           std::span<const ClipRebuild> rebuilds = {});

// The first video written now (VideoUse::Write), in the order of the plan
// (`videos` are its lists' videos, PrepareVideos), whose merged clips add
// up to more than the largest file of `fileSystem`; nothing when every
// video written fits. A video skipped or left for later is not written and
// counts no more here than for the free space.
std::optional<OversizedVideo> FirstOversizedVideo(const MergePlan& plan, std::span<const PreparedVideo> videos,
                                                  const std::u16string& fileSystem);

} // namespace orvalen

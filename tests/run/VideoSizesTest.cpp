// The sizes of the planned videos against the largest file of the target's
// file system, in memory: the plan of made-up clips, their sizes as the
// check gives them.
#include "VideoSizes.h"

#include "Utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvalen {

void PrintTo(const OversizedVideo& video, std::ostream* out) {
    *out << ToUtf8(video.video) << ", " << video.size << " bytes on " << ToUtf8(video.fileSystem) << " of at most "
         << video.largestFile;
}

namespace {

constexpr std::uint64_t kFatLargest = 4294967295; // 4 GiB - 1
constexpr std::uint64_t kGiB = 1073741824;

TEST(VideoSizes, OnlyFatLimitsAFile) {
    EXPECT_EQ(LargestFile(u"FAT32"), kFatLargest);
    EXPECT_EQ(LargestFile(u"FAT"), kFatLargest);
    for (const char16_t* other : {u"NTFS", u"exFAT", u"ReFS", u"UDF", u""})
        EXPECT_EQ(LargestFile(other), std::nullopt) << ToUtf8(other);
}

// Two runs of a camera, 08:00 to 08:02 and 09:00 to 09:01, planned without a
// limit: two videos, D:\Videos\Porch_2019_07_18_080000.mp4 and
// ..._090000.mp4, each clip of the given size; 0 for a clip left out.
struct SizeCase {
    const char* what;
    std::u16string fileSystem;
    std::vector<std::uint64_t> sizes; // 08:00, 08:01, 08:02, 09:00, 09:01
    std::vector<bool> leftOut;        // empty: none
    std::optional<OversizedVideo> expected;
    bool skipFirst = false; // the first video is made already: not written now
};

std::optional<OversizedVideo> Sized(const SizeCase& c) {
    const std::vector<std::u16string> paths{
        u"E:\\Porch\\2019Y07M18D08H\\00M00S.mp4", u"E:\\Porch\\2019Y07M18D08H\\01M00S.mp4",
        u"E:\\Porch\\2019Y07M18D08H\\02M00S.mp4", u"E:\\Porch\\2019Y07M18D09H\\00M00S.mp4",
        u"E:\\Porch\\2019Y07M18D09H\\01M00S.mp4"};
    std::vector<PlanItem> items = IntactItems(paths);
    std::vector<ClipCheckResult> results;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        items[i].leftOut = !c.leftOut.empty() && c.leftOut[i];
        results.push_back({items[i].leftOut ? ClipCondition::Damaged : ClipCondition::Intact, {}, {}, c.sizes[i]});
    }
    const MergePlan plan =
        PlanMerge({items, u"+0", u"D:\\Videos", u"C:\\Temp\\Run", u"C:\\Tools", kUtf8CodePage, {u"/", u":", u"."}});
    std::vector<PreparedVideo> videos = PrepareVideos(plan, items, results);
    if (c.skipFirst) videos[0].use = VideoUse::Skip;
    return FirstOversizedVideo(plan, videos, c.fileSystem);
}

TEST(VideoSizes, TheFirstVideoLargerThanTheLargestFileIsNamed) {
    const std::u16string first = u"D:\\Videos\\Porch_2019_07_18_080000.mp4";
    const std::u16string second = u"D:\\Videos\\Porch_2019_07_18_090000.mp4";
    const std::uint64_t third = kFatLargest / 3; // three of them make the largest file exactly
    const SizeCase cases[] = {
        {"every video fits", u"FAT32", {kGiB, kGiB, kGiB, kGiB, kGiB}, {}, std::nullopt},
        {"exactly the largest file fits", u"FAT32", {third, third, third, kGiB, kGiB}, {}, std::nullopt},
        {"one byte more does not",
         u"FAT32",
         {third, third, third + 1, kGiB, kGiB},
         {},
         OversizedVideo{first, kFatLargest + 1, u"FAT32", kFatLargest}},
        {"the second video, on FAT",
         u"FAT",
         {kGiB, kGiB, kGiB, 3 * kGiB, kGiB},
         {},
         OversizedVideo{second, 4 * kGiB, u"FAT", kFatLargest}},
        {"both too large: the first is named",
         u"FAT32",
         {2 * kGiB, 2 * kGiB, 2 * kGiB, 5 * kGiB, 0},
         {},
         OversizedVideo{first, 6 * kGiB, u"FAT32", kFatLargest}},
        {"a clip left out takes no room",
         u"FAT32",
         {2 * kGiB, 3 * kGiB, kGiB, kGiB, kGiB},
         {false, true, false, false, false},
         std::nullopt},
        {"NTFS holds any of them", u"NTFS", {5 * kGiB, 5 * kGiB, 5 * kGiB, 9 * kGiB, kGiB}, {}, std::nullopt},
        {"exFAT too", u"exFAT", {5 * kGiB, 5 * kGiB, 5 * kGiB, 9 * kGiB, kGiB}, {}, std::nullopt},
        {"an unknown file system sets no limit", u"", {5 * kGiB, 5 * kGiB, 5 * kGiB, 9 * kGiB, kGiB}, {}, std::nullopt},
        {"a video not written now counts no more than for the free space",
         u"FAT32",
         {2 * kGiB, 2 * kGiB, 2 * kGiB, 5 * kGiB, 0},
         {},
         OversizedVideo{second, 5 * kGiB, u"FAT32", kFatLargest},
         true},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(Sized(c), c.expected) << c.what;
}

} // namespace
} // namespace orvalen

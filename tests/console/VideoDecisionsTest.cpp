#include "VideoDecisions.h"
#include "VideoSizes.h"

#include "MergePlan.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace orvalen {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

const DateTimeSeparators kSeparators{u"/", u":", u"."};

// Two cameras' clips in list order, each 60 s long but Porch's 08:03, which
// is cut short with 20 s kept; a clip is written a minute after it starts,
// so the ages below follow from the clip's minute.
struct Night {
    std::vector<std::u16string> paths;
    std::vector<PlanItem> items;
    std::vector<ClipCheckResult> results;
    MergePlan plan;
    std::map<std::size_t, seconds> ages; // by item; none: unknown
    std::vector<std::u16string> existing;

    void Add(const char16_t* path, ClipCondition condition = ClipCondition::Intact) {
        paths.emplace_back(path);
        ClipLength length{1000, 60000, 60000};
        if (condition == ClipCondition::CutShort) length.keptTicks = 20000;
        const bool merged = condition == ClipCondition::Intact || condition == ClipCondition::CutShort;
        results.push_back({condition, {}, merged ? length : ClipLength{}});
    }

    std::vector<VideoUse> Decide(seconds settle = minutes(5)) {
        items.clear();
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const ClipCondition condition = results[i].condition;
            const bool merged = condition == ClipCondition::Intact || condition == ClipCondition::CutShort;
            items.push_back({paths[i], !merged, nullptr, condition == ClipCondition::CutShort});
        }
        plan = PlanMerge({items, u"+9", u"D:\\Videos", u"C:\\Temp\\Orvalen_20190718_173900", u"C:\\Tools",
                          kUtf8CodePage, kSeparators});
        return DecideVideos(
            plan, items,
            [this](const std::u16string& path) {
                return std::find(existing.begin(), existing.end(), path) != existing.end();
            },
            [this](std::size_t item) -> std::optional<seconds> {
                const auto age = ages.find(item);
                if (age == ages.end()) return std::nullopt;
                return age->second;
            },
            settle);
    }
};

// Porch: 08:00-08:03 (one run), 08:10-08:11 (another); Gate: 08:00-08:01.
Night TwoCameras() {
    Night night;
    night.Add(u"C:\\Cams\\Porch\\2019Y07M18D08H\\00M00S.mp4");
    night.Add(u"C:\\Cams\\Porch\\2019Y07M18D08H\\01M00S.mp4");
    night.Add(u"C:\\Cams\\Porch\\2019Y07M18D08H\\02M00S.mp4");
    night.Add(u"C:\\Cams\\Porch\\2019Y07M18D08H\\03M00S.mp4", ClipCondition::CutShort);
    night.Add(u"C:\\Cams\\Porch\\2019Y07M18D08H\\10M00S.mp4");
    night.Add(u"C:\\Cams\\Porch\\2019Y07M18D08H\\11M00S.mp4");
    night.Add(u"C:\\Cams\\Gate\\2019Y07M18D08H\\00M00S.mp4");
    night.Add(u"C:\\Cams\\Gate\\2019Y07M18D08H\\01M00S.mp4");
    // Written long ago.
    for (std::size_t i = 0; i < night.paths.size(); ++i)
        night.ages[i] = std::chrono::hours(10);
    return night;
}

// The videos as the Run prepares them from the plan the night decided.
std::vector<PreparedVideo> VideosOf(const Night& night) {
    return PrepareVideos(night.plan, night.items, night.results);
}

TEST(VideoDecisions, ANightOfOldClipsIsJoinedWholeWithItsNamesCountsAndLengths) {
    Night night = TwoCameras();
    const std::vector<VideoUse> uses = night.Decide();
    const std::vector<PreparedVideo> videos = VideosOf(night);
    ASSERT_EQ(videos.size(), 3u);
    EXPECT_EQ(videos[0].name, u"Porch_2019_07_18_170000.mp4");
    EXPECT_EQ(videos[0].clips, 4u);
    // Three whole minutes and the 20 s the clip cut short holds.
    EXPECT_EQ(videos[0].length, seconds(200));
    EXPECT_EQ(videos[1].name, u"Porch_2019_07_18_171000.mp4");
    EXPECT_EQ(videos[1].length, seconds(120));
    // Every video takes the camera name of the list's first clip, as the
    // window names them; the same time gets the next suffix.
    EXPECT_EQ(videos[2].name, u"Porch_2019_07_18_170000_2.mp4");
    EXPECT_EQ(videos[2].clips, 2u);
    EXPECT_EQ(uses, (std::vector{VideoUse::Write, VideoUse::Write, VideoUse::Write}));
}

TEST(VideoDecisions, AVideoWhoseNameIsInTheTargetIsSkipped) {
    Night night = TwoCameras();
    night.existing = {u"D:\\Videos\\Porch_2019_07_18_171000.mp4"};
    EXPECT_EQ(night.Decide(), (std::vector{VideoUse::Write, VideoUse::Skip, VideoUse::Write}));
}

// A clip written less than the settle time ago: only when it belongs to its
// camera's last video does that video wait, since a camera that went on to
// a later run has ended the earlier one.
TEST(VideoDecisions, OnlyACamerasLastVideoWithAYoungClipWaits) {
    const struct {
        const char* what;
        std::size_t youngItem;
        seconds age;
        seconds settle;
        std::vector<VideoUse> uses;
    } cases[] = {
        {"Porch's last clip just written",
         5,
         seconds(30),
         minutes(5),
         {VideoUse::Write, VideoUse::Later, VideoUse::Write}},
        {"Porch's last run's first clip just written",
         4,
         seconds(30),
         minutes(5),
         {VideoUse::Write, VideoUse::Later, VideoUse::Write}},
        {"Porch's earlier run just written",
         1,
         seconds(30),
         minutes(5),
         {VideoUse::Write, VideoUse::Write, VideoUse::Write}},
        {"Gate's last clip just written",
         7,
         seconds(30),
         minutes(5),
         {VideoUse::Write, VideoUse::Write, VideoUse::Later}},
        {"Porch's last clip as old as the settle time",
         5,
         minutes(5),
         minutes(5),
         {VideoUse::Write, VideoUse::Write, VideoUse::Write}},
        {"Porch's last clip just written, no settle time",
         5,
         seconds(0),
         seconds(0),
         {VideoUse::Write, VideoUse::Write, VideoUse::Write}},
    };
    for (const auto& c : cases) {
        Night night = TwoCameras();
        night.ages[c.youngItem] = c.age;
        EXPECT_EQ(night.Decide(c.settle), c.uses) << c.what;
    }
}

TEST(VideoDecisions, AVideoThatExistsNeverWaits) {
    Night night = TwoCameras();
    night.ages[5] = seconds(1);
    night.existing = {u"D:\\Videos\\Porch_2019_07_18_171000.mp4"};
    EXPECT_EQ(night.Decide(), (std::vector{VideoUse::Write, VideoUse::Skip, VideoUse::Write}));
}

// The clip a camera is writing has no index yet and is left out: its video
// waits with it (and the prepared Run does not name it, PreparedRunTest).
TEST(VideoDecisions, AVideoWaitsWithTheClipLeftOutThatIsBeingWritten) {
    Night night = TwoCameras();
    night.Add(u"C:\\Cams\\Gate\\2019Y07M18D08H\\02M00S.mp4", ClipCondition::Damaged);
    night.ages[8] = seconds(10);
    night.results[1] = {ClipCondition::Empty, {}, {}};
    EXPECT_EQ(night.Decide(), (std::vector{VideoUse::Write, VideoUse::Write, VideoUse::Later}));
    // Porch's first video lacks the empty clip: three clips, 140 s.
    const std::vector<PreparedVideo> videos = VideosOf(night);
    EXPECT_EQ(videos[0].clips, 3u);
    EXPECT_EQ(videos[0].length, seconds(140));
}

TEST(VideoDecisions, AClipWhoseAgeCannotBeReadDoesNotHoldItsVideoBack) {
    Night night = TwoCameras();
    night.ages.clear();
    EXPECT_EQ(night.Decide(), (std::vector{VideoUse::Write, VideoUse::Write, VideoUse::Write}));
}

TEST(VideoDecisions, AJoinIsShortWhenItLacksMoreThanTwoSeconds) {
    EXPECT_FALSE(JoinedShort(seconds(3600), seconds(3600)));
    EXPECT_FALSE(JoinedShort(seconds(3598), seconds(3600)));
    EXPECT_TRUE(JoinedShort(std::chrono::duration<double>(3597.9), seconds(3600)));
    EXPECT_TRUE(JoinedShort(seconds(0), seconds(60)));
    // Longer is no fault: gaps between clips are kept as they are.
    EXPECT_FALSE(JoinedShort(seconds(3700), seconds(3600)));
}

TEST(VideoDecisions, TheTemporaryNameAndTheLogSitBesideTheVideo) {
    EXPECT_EQ(JoiningPath(u"D:\\Videos\\Porch_2019_07_18_170000.mp4"),
              u"D:\\Videos\\Porch_2019_07_18_170000.joining.mp4");
    EXPECT_EQ(FailureLogPath(u"D:\\Videos\\Porch_2019_07_18_170000.mp4"), u"D:\\Videos\\Porch_2019_07_18_170000.log");
    EXPECT_EQ(TimelapsePath(u"D:\\Videos\\Porch_2019_07_18_170000.mp4"),
              u"D:\\Videos\\Porch_2019_07_18_170000_timelapse.mp4");
    EXPECT_EQ(JoiningPath(TimelapsePath(u"D:\\Videos\\Porch_2019_07_18_170000.mp4")),
              u"D:\\Videos\\Porch_2019_07_18_170000_timelapse.joining.mp4");
}

// The videos in a target whose time-lapses are made although no clip of
// theirs is left: only names the program gives videos.
TEST(VideoDecisions, AVideosNameIsTheCameraAndItsStartStamp) {
    const struct {
        const char16_t* name;
        bool video;
    } cases[] = {
        {u"Porch_2019_07_18_170000.mp4", true},
        {u"Porch_2019_07_18_170000_2.mp4", true},
        {u"Front Door_2019_07_18_170000.mp4", true},
        {u"_2019_07_18_170000.mp4", false}, // no camera
        {u"Porch_2019_07_18_170000_timelapse.mp4", false},
        {u"Porch_2019_07_18_170000.joining.mp4", false},
        {u"Porch_2019_07_18_170000.log", false},
        {u"2019_07_18_170000.mp4", false},
        {u"Porch_2019_07_18_1700.mp4", false},
        {u"Porch_2019-07-18_170000.mp4", false},
        {u"Porch_2019_07_18_17000x.mp4", false},
        {u"Porch_2019_07_18_170000_.mp4", false},
        {u"holiday.mp4", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsVideoName(c.name), c.video) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
}

} // namespace
} // namespace orvalen

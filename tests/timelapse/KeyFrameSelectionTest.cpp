// Which key frames a time-lapse shows and for how long, against the rule
// stated from the other side: with key frames every `interval`, every k-th
// is shown, k the fewest that last at least 1/30 s once sped up, each for
// k intervals divided by the speed; together they last the video's span
// divided by the speed. And the speed as the option reads it.
#include "KeyFrameSelection.h"
#include "TimelapseSpeed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvalen {
namespace {

struct RegularCase {
    const char* name;
    std::uint32_t timeScale;
    std::uint64_t interval; // ticks between key frames
    std::size_t keys;
    std::uint64_t tail; // ticks from the last key frame to the video's end
    std::uint32_t speed;
    std::size_t step; // every step-th key frame shown
};

// Key frames every 0.5, 2 and 4 s at speeds that keep all, meet 1/30 s
// exactly, or must skip.
const RegularCase kRegular[] = {
    {"half_second_at_10x", 90000, 45000, 120, 45000, 10, 1},
    {"half_second_at_15x_exactly_a_thirtieth", 90000, 45000, 120, 45000, 15, 1},
    {"half_second_at_60x", 90000, 45000, 120, 45000, 60, 4},
    {"two_seconds_at_60x_exactly_a_thirtieth", 90000, 180000, 1800, 180000, 60, 1},
    {"two_seconds_at_61x", 90000, 180000, 1800, 180000, 61, 2},
    {"two_seconds_at_600x", 90000, 180000, 1800, 180000, 600, 10},
    {"two_seconds_at_100x_not_a_multiple", 90000, 180000, 1800, 180000, 100, 2},
    {"four_seconds_at_60x", 12800, 51200, 900, 51200, 60, 1},
    {"four_seconds_at_1000x", 12800, 51200, 900, 25600, 1000, 9},
    {"one_key_frame", 90000, 180000, 1, 5400000, 60, 1},
};

class RegularKeyFrames : public testing::TestWithParam<RegularCase> {};

TEST_P(RegularKeyFrames, EveryStepShownForItsTimeDividedBySpeed) {
    const RegularCase& c = GetParam();
    std::vector<std::uint64_t> times;
    for (std::size_t k = 0; k < c.keys; ++k)
        times.push_back(1000 + k * c.interval); // a video need not start at 0
    const std::uint64_t end = times.back() + c.tail;
    const TimelapseSelection selection = SelectKeyFrames(times, end, c.timeScale, c.speed);

    const std::size_t shownCount = (c.keys + c.step - 1) / c.step;
    ASSERT_EQ(selection.shown.size(), shownCount);
    std::uint64_t total = 0;
    for (std::size_t s = 0; s < selection.shown.size(); ++s) {
        EXPECT_EQ(selection.shown[s].keyFrame, s * c.step) << s;
        const std::uint64_t until = s + 1 < shownCount ? times[(s + 1) * c.step] : end;
        const double exact = static_cast<double>(until - times[s * c.step]) / c.speed;
        // Each to the tick, rounded once.
        EXPECT_NEAR(static_cast<double>(selection.shown[s].duration), exact, 1.0) << s;
        if (s + 1 < shownCount) {
            EXPECT_GE(selection.shown[s].duration * kTimelapsePicturesPerSecond + c.speed, c.timeScale) << s;
        }
        total += selection.shown[s].duration;
    }
    EXPECT_EQ(selection.duration, total);
    EXPECT_NEAR(static_cast<double>(total), static_cast<double>(end - times.front()) / c.speed, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Intervals, RegularKeyFrames, testing::ValuesIn(kRegular),
                         [](const testing::TestParamInfo<RegularCase>& info) { return std::string(info.param.name); });

// Key frames of uneven gaps (a camera's scene change adds one): a key
// frame is shown when it lies 1/30 s after the one shown before it, sped
// up; at 60x, 2 s of the video.
TEST(UnevenKeyFrames, ShownOnceTheyLieAThirtiethApart) {
    const std::uint32_t scale = 1000;
    const std::vector<std::uint64_t> times{0, 1000, 1010, 3000, 4999, 5000, 9000};
    const TimelapseSelection selection = SelectKeyFrames(times, 10000, scale, 60);
    std::vector<std::size_t> shown;
    std::vector<std::uint64_t> durations;
    for (const ShownKeyFrame& key : selection.shown) {
        shown.push_back(key.keyFrame);
        durations.push_back(key.duration);
    }
    EXPECT_EQ(shown, (std::vector<std::size_t>{0, 3, 5, 6}));
    // 3 s, 2 s, 4 s and 1 s at 60x, in ms, rounded where the sped-up
    // times fall.
    EXPECT_EQ(durations, (std::vector<std::uint64_t>{50, 33, 67, 17}));
    EXPECT_EQ(selection.duration, 167u);
}

TEST(UnevenKeyFrames, NoneShowsNothing) {
    const TimelapseSelection selection = SelectKeyFrames({}, 1000, 1000, 60);
    EXPECT_TRUE(selection.shown.empty());
    EXPECT_EQ(selection.duration, 0u);
}

TEST(TimelapseSpeed, ReadsWholeSpeedsWithX) {
    const struct {
        const char16_t* text;
        std::optional<std::uint32_t> speed;
    } cases[] = {
        {u"60x", 60},     {u"600x", 600},    {u"1x", 1},         {u"100000x", 100000}, {u"60X", 60},
        {u"100001x", {}}, {u"0x", {}},       {u"060x", {}},      {u"60", {}},          {u"x", {}},
        {u"", {}},        {u"1.5x", {}},     {u"-60x", {}},      {u"60xx", {}},        {u"99999999999999999999x", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTimelapseSpeed(c.text), c.speed) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

} // namespace
} // namespace orvalen

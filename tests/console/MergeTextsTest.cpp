/*
 * Checks the wording of the lines a merge reports, from a video's heading to the closing summary,
 * and the exit status drawn from the same counts. A heading and its outcome come from separate
 * functions, and the tests join them to check the whole line. Comparisons are exact, so spacing,
 * rounding and plurals all count.
 */
#include "MergeTexts.h"

#include "ErrorTexts.h"
#include "SystemCodeText.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace orvalen {
namespace {

using std::chrono::seconds;

// The length is rounded before its unit is chosen: 59.5 becomes 60 seconds and so "1 min", and
// 3570 s is 59.5 minutes, rounds to 60 and reads "1 h 0 min". Halves go up, as 90 s gives "2 min"
// and 7230 s (120.5 minutes) "2 h 1 min". Hours are the largest unit, and a negative length reads
// "0 s".
TEST(MergeTexts, LengthsInTheLargestUnitsThatFit) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0 s"},          {0.4, "0 s"},        {59.4, "59 s"},       {59.5, "1 min"},     {60, "1 min"},
        {89, "1 min"},       {90, "2 min"},       {3420, "57 min"},     {3569, "59 min"},    {3570, "1 h 0 min"},
        {7200, "2 h 0 min"}, {7230, "2 h 1 min"}, {86400, "24 h 0 min"}, {-3, "0 s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToUtf8(LengthText(std::chrono::duration<double>(c.seconds))), c.text) << c.seconds;
}

TEST(MergeTexts, AVideosLineFromHeadingToOutcome) {
    const PreparedVideo video{u"Porch_2019_07_18_173900.mp4", 120, seconds(7200)};
    EXPECT_EQ(ToUtf8(VideoHeading(3, 14, video) + MadeText(std::chrono::duration<double>(4.12))),
              "[3/14] Porch_2019_07_18_173900.mp4: 120 clips, 2 h 0 min ... made in 4.1 s");
    // A video to skip has the same form of heading as one to make; only the outcome tells them
    // apart. A single clip is written without the plural s.
    const PreparedVideo one{u"Gate_2019_07_18_170000.mp4", 1, seconds(60), 0, VideoUse::Skip};
    EXPECT_EQ(ToUtf8(VideoHeading(1, 1, one) + std::u16string(kExistsText)),
              "[1/1] Gate_2019_07_18_170000.mp4: 1 clip, 1 min ... skipped: exists");
}

TEST(MergeTexts, ATimelapsesLineFromHeadingToOutcome) {
    EXPECT_EQ(ToUtf8(TimelapseHeading(3, 14, u"Porch_2019_07_18_000000_timelapse.mp4") +
                     TimelapseMadeText(std::chrono::duration<double>(0.43), seconds(1440), 60)),
              "[3/14] Porch_2019_07_18_000000_timelapse.mp4 ... time-lapse made in 0.4 s, 24 min at 60x");
    // The time taken keeps one decimal, 12.06 becoming 12.1, while the time-lapse's own length
    // goes by whole minutes: 144 s is 2.4 minutes and reads "2 min".
    EXPECT_EQ(ToUtf8(TimelapseMadeText(std::chrono::duration<double>(12.06), seconds(144), 600)),
              "time-lapse made in 12.1 s, 2 min at 600x");
    EXPECT_EQ(ToUtf8(TimelapseNotMadeText(TimelapseRefusal::NotIdr)),
              "time-lapse not made: its H.264 key frames are not all IDR pictures");
    // A megabyte is 1 << 20 bytes here, and one byte over a megabyte free already reads as 2 MB.
    // The first shift is done in int, where 1999 << 20 still fits but 2048 << 20 would not.
    EXPECT_EQ(ToUtf8(TimelapseNoSpaceText(1999 << 20, (1 << 20) + 1)),
              "time-lapse failed: it needs 1999 MB, the drive has 2 MB free");
}

TEST(MergeTexts, TheWaysAVideoFails) {
    EXPECT_EQ(ToUtf8(FfmpegFailedText(u"D:\\Videos\\x.joining.mp4: Permission denied", 1)),
              "failed: D:\\Videos\\x.joining.mp4: Permission denied");
    // The status is shown only when ffmpeg left no line to quote. This one is above the signed
    // 32-bit range and must not turn negative.
    EXPECT_EQ(ToUtf8(FfmpegFailedText(u"", 3221225477)), "failed: ffmpeg exited with status 3221225477");
    EXPECT_EQ(ToUtf8(ShortText(seconds(3420), seconds(3600))), "failed: 57 min of 1 h 0 min joined");
    // 1800 s and 2040 s still differ as minutes, 30 and 34. The 1795 s below also round to 30 min,
    // the same as the 1800 s expected, which would say nothing.
    EXPECT_EQ(ToUtf8(ShortText(seconds(1800), seconds(2040))), "failed: 30 min of 34 min joined");
    // Minutes that read alike give way to seconds.
    EXPECT_EQ(ToUtf8(ShortText(seconds(1795), seconds(1800))), "failed: 1795 s of 1800 s joined");
}

// The own join's failures: a write that the drive refused in the system's
// words; the rest as the window words them.
TEST(MergeTexts, TheOwnJoinSaysWhyAWriteFailed) {
#ifdef _WIN32
    constexpr std::uint32_t kFull = 112; // ERROR_DISK_FULL
    const std::u16string fullText = SystemCodeText(kFull);
    // If the system's words equalled the general ones, the first two rows below could not show
    // which was used.
    EXPECT_NE(fullText, u"Stream write error");
#else
    constexpr std::uint32_t kFull = ENOSPC;
    const std::u16string fullText = u"No space left on device";
#endif
    // The first two rows differ in the system code: with it the system's words are given, without
    // it the general text.
    const struct {
        AppError error;
        std::u16string text;
    } cases[] = {
        {AppError(ErrorKind::WriteFailed, u"D:\\Videos\\x.joining.mp4", u"write", kFull), fullText},
        {AppError(ErrorKind::WriteFailed, u"D:\\Videos\\x.joining.mp4"), u"Stream write error"},
        {AppError(ErrorKind::ClipChanged, u"D:\\Cams\\a.mp4"), ErrorText(AppError(ErrorKind::ClipChanged, u"D:\\Cams\\a.mp4"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToUtf8(OwnJoinErrorText(c.error)), ToUtf8(c.text));
}

TEST(MergeTexts, ClipsLeftOutAndTheSummary) {
    EXPECT_EQ(ToUtf8(LeftOutLine(u"C:\\Cams\\Gate\\2019Y07M18D08H\\02M00S.mp4", ClipCondition::Damaged)),
              "left out: C:\\Cams\\Gate\\2019Y07M18D08H\\02M00S.mp4 (damaged)");
    EXPECT_EQ(ToUtf8(SummaryText({2, 1, 1, 0, 3})), "2 made, 1 skipped, 1 left for next time, 0 failed; 3 clips left out.");
    EXPECT_EQ(ToUtf8(SummaryText({0, 0, 0, 1, 1})), "0 made, 0 skipped, 0 left for next time, 1 failed; 1 clip left out.");
    // The counts go by position; the last two are time-lapses made and failed. Their sentence is
    // absent above, where both are zero.
    EXPECT_EQ(ToUtf8(SummaryText({0, 2, 0, 0, 0, 1, 1})),
              "0 made, 2 skipped, 0 left for next time, 0 failed; 0 clips left out. 1 time-lapses made, 1 failed.");
}

TEST(MergeTexts, TheExitStatusIsOneWhenAnyVideoFailed) {
    // Videos skipped or left for next time and clips left out do not count as failures.
    EXPECT_EQ(MergeExitStatus({3, 2, 1, 0, 4}), 0);
    EXPECT_EQ(MergeExitStatus({}), 0);
    EXPECT_EQ(MergeExitStatus({3, 2, 1, 1, 0}), 1);
    // A time-lapse that failed fails the night as a video does.
    EXPECT_EQ(MergeExitStatus({3, 2, 1, 0, 0, 2, 0}), 0);
    EXPECT_EQ(MergeExitStatus({3, 2, 1, 0, 0, 2, 1}), 1);
}

} // namespace
} // namespace orvalen

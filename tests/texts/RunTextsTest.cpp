// The question and the error about the clips that Run leaves out or merges
// cut short.
#include "RunTexts.h"

#include "Utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvalen {
namespace {

// Builds lists of made-up clips and compares the texts made from them with literals. LeftOut,
// CutShort and Rebuilt number their clips from minute 10, 30 and 50, so a line in a question shows
// which list it came from, and ClipPath turns the minute into a path without padding it. The tests
// of the question pass these lists to RunQuestion, and WindowsLines brings the expected text to
// the same line breaks. Tests of a single detail build one clip by hand and search the text for
// its line. The last two tests do the same for OversizedVideoMessage, which takes plain values and
// no list.
std::u16string ClipPath(int minute) {
    return u"D:\\Porch\\2019Y07M18D08H\\" + Ascii(std::to_string(minute)) + u"M00S.mp4";
}

// The reasons repeat in a fixed order, so each line can be foretold from its position: clip 5
// (counting from 0) is 15M00S.mp4 with conditions[5 % 4], which is Empty. The expected texts rely
// on this order; changing the array changes them all.
std::vector<LeftOutClip> LeftOut(int count) {
    const ClipCondition conditions[] = {ClipCondition::Missing, ClipCondition::Empty, ClipCondition::Unreadable,
                                        ClipCondition::Damaged};
    std::vector<LeftOutClip> clips;
    for (int i = 0; i < count; ++i)
        clips.push_back({ClipPath(10 + i), conditions[i % 4]});
    return clips;
}

// Clips of a minute at 90000 ticks a second, from 30M00S on, each kept
// for one second more than the one before, from 41 s.
std::vector<CutShortClip> CutShort(int count) {
    std::vector<CutShortClip> clips;
    // The length is ticks a second, ticks kept and ticks of the whole. For i = 2 that is 43 *
    // 90000 = 3,870,000 of 5,400,000 ticks, shown as "43 of 60 s kept". Up to 19 clips keep less
    // than the whole; a twentieth would keep all 60 s and be cut short no longer.
    for (int i = 0; i < count; ++i)
        clips.push_back({ClipPath(30 + i), {90000, (41 + std::uint64_t(i)) * 90000, 60 * 90000}});
    return clips;
}

// Clips rebuilt after a power cut, every second one with silent sound.
std::vector<RebuiltCutClip> Rebuilt(int count) {
    std::vector<RebuiltCutClip> clips;
    // The first clip keeps its sound and the second is silent: 50M00S.mp4 reads "8 of 60 s",
    // 51M00S.mp4 "9 of 60 s, sound silent". The seconds of whole sound are not given here, and the
    // expected line accordingly has no "after".
    for (int i = 0; i < count; ++i)
        clips.push_back({ClipPath(50 + i), {12800, (8 + std::uint64_t(i)) * 12800, 60 * 12800}, i % 2 == 1});
    return clips;
}

// Written with "\n"; the message breaks its lines with CR LF.
std::u16string WindowsLines(const char16_t* text) {
    std::u16string lines;
    // Every "\n" gets its own CR, so an empty line, "\n\n", becomes "\r\n\r\n". The text passed in
    // must not hold CR LF already, or the CR would be doubled.
    for (const char16_t* c = text; *c; ++c) {
        if (*c == u'\n') lines += u'\r';
        lines += *c;
    }
    return lines;
}

// The counts stand around the limit of ten lines: 10 clips fill the list and add nothing, 11 are
// the first to end with "and 1 more", and 13 end with "and 3 more". The heading still gives the
// full number left out.
TEST(RunTexts, TheQuestionAboutClipsLeftOutListsTheFirstTenWithTheirReasons) {
    const struct {
        int leftOut;
        // Only printed in the heading, so it can be far larger than the list, as in "11 of 100800
        // clips".
        std::size_t total;
        const char16_t* text;
    } cases[] = {
        {1, 1,
         u"1 of 1 clips cannot be merged and will be left out:\n"
         u"\n"
         u"D:\\Porch\\2019Y07M18D08H\\10M00S.mp4 (missing)\n"
         u"\n"
         u"Press OK to merge the other clips."},
        {10, 60,
         u"10 of 60 clips cannot be merged and will be left out:\n"
         u"\n"
         u"D:\\Porch\\2019Y07M18D08H\\10M00S.mp4 (missing)\n"
         u"D:\\Porch\\2019Y07M18D08H\\11M00S.mp4 (empty)\n"
         u"D:\\Porch\\2019Y07M18D08H\\12M00S.mp4 (unreadable)\n"
         u"D:\\Porch\\2019Y07M18D08H\\13M00S.mp4 (damaged)\n"
         u"D:\\Porch\\2019Y07M18D08H\\14M00S.mp4 (missing)\n"
         u"D:\\Porch\\2019Y07M18D08H\\15M00S.mp4 (empty)\n"
         u"D:\\Porch\\2019Y07M18D08H\\16M00S.mp4 (unreadable)\n"
         u"D:\\Porch\\2019Y07M18D08H\\17M00S.mp4 (damaged)\n"
         u"D:\\Porch\\2019Y07M18D08H\\18M00S.mp4 (missing)\n"
         u"D:\\Porch\\2019Y07M18D08H\\19M00S.mp4 (empty)\n"
         u"\n"
         u"Press OK to merge the other clips."},
        {11, 100800,
         u"11 of 100800 clips cannot be merged and will be left out:\n"
         u"\n"
         u"D:\\Porch\\2019Y07M18D08H\\10M00S.mp4 (missing)\n"
         u"D:\\Porch\\2019Y07M18D08H\\11M00S.mp4 (empty)\n"
         u"D:\\Porch\\2019Y07M18D08H\\12M00S.mp4 (unreadable)\n"
         u"D:\\Porch\\2019Y07M18D08H\\13M00S.mp4 (damaged)\n"
         u"D:\\Porch\\2019Y07M18D08H\\14M00S.mp4 (missing)\n"
         u"D:\\Porch\\2019Y07M18D08H\\15M00S.mp4 (empty)\n"
         u"D:\\Porch\\2019Y07M18D08H\\16M00S.mp4 (unreadable)\n"
         u"D:\\Porch\\2019Y07M18D08H\\17M00S.mp4 (damaged)\n"
         u"D:\\Porch\\2019Y07M18D08H\\18M00S.mp4 (missing)\n"
         u"D:\\Porch\\2019Y07M18D08H\\19M00S.mp4 (empty)\n"
         u"and 1 more\n"
         u"\n"
         u"Press OK to merge the other clips."},
        {13, 13,
         u"13 of 13 clips cannot be merged and will be left out:\n"
         u"\n"
         u"D:\\Porch\\2019Y07M18D08H\\10M00S.mp4 (missing)\n"
         u"D:\\Porch\\2019Y07M18D08H\\11M00S.mp4 (empty)\n"
         u"D:\\Porch\\2019Y07M18D08H\\12M00S.mp4 (unreadable)\n"
         u"D:\\Porch\\2019Y07M18D08H\\13M00S.mp4 (damaged)\n"
         u"D:\\Porch\\2019Y07M18D08H\\14M00S.mp4 (missing)\n"
         u"D:\\Porch\\2019Y07M18D08H\\15M00S.mp4 (empty)\n"
         u"D:\\Porch\\2019Y07M18D08H\\16M00S.mp4 (unreadable)\n"
         u"D:\\Porch\\2019Y07M18D08H\\17M00S.mp4 (damaged)\n"
         u"D:\\Porch\\2019Y07M18D08H\\18M00S.mp4 (missing)\n"
         u"D:\\Porch\\2019Y07M18D08H\\19M00S.mp4 (empty)\n"
         u"and 3 more\n"
         u"\n"
         u"Press OK to merge the other clips."},
    };
    for (const auto& c : cases) {
        // The two empty lists are the clips cut short and the clips rebuilt; neither may leave a
        // heading or an empty line behind. The whole text is compared, so a stray line break fails
        // too.
        EXPECT_EQ(ToUtf8(RunQuestion(LeftOut(c.leftOut), {}, {}, c.total)), ToUtf8(WindowsLines(c.text)))
            << c.leftOut << " left out";
    }
}

// The sections come in a fixed order: left out, cut short, rebuilt. A list without clips has no
// section at all. The last line depends on the first list alone: "merge the other clips" when a
// clip is left out, otherwise "merge the clips", since then all of them are merged.
TEST(RunTexts, RunQuestionAddsTheClipsCutShortOrRebuiltAndHowMuchOfEachIsKept) {
    // The limit of ten counts for each section by itself: with 11 left out and 12 cut short, both
    // lists show ten lines, followed by "and 1 more" and "and 2 more".
    const struct {
        int leftOut;
        int cutShort;
        int rebuilt;
        std::size_t total;
        const char16_t* text;
    } cases[] = {
        {1, 0, 0, 5,
         u"1 of 5 clips cannot be merged and will be left out:\n"
         u"\n"
         u"D:\\Porch\\2019Y07M18D08H\\10M00S.mp4 (missing)\n"
         u"\n"
         u"Press OK to merge the other clips."},
        {0, 1, 0, 5,
         u"1 of 5 clips are cut short and will be merged with what they hold:\n"
         u"\n"
         u"D:\\Porch\\2019Y07M18D08H\\30M00S.mp4 (cut short: 41 of 60 s kept)\n"
         u"\n"
         u"Press OK to merge the clips."},
        {2, 2, 0, 60,
         u"2 of 60 clips cannot be merged and will be left out:\n"
         u"\n"
         u"D:\\Porch\\2019Y07M18D08H\\10M00S.mp4 (missing)\n"
         u"D:\\Porch\\2019Y07M18D08H\\11M00S.mp4 (empty)\n"
         u"\n"
         u"2 of 60 clips are cut short and will be merged with what they hold:\n"
         u"\n"
         u"D:\\Porch\\2019Y07M18D08H\\30M00S.mp4 (cut short: 41 of 60 s kept)\n"
         u"D:\\Porch\\2019Y07M18D08H\\31M00S.mp4 (cut short: 42 of 60 s kept)\n"
         u"\n"
         u"Press OK to merge the other clips."},
        {11, 12, 0, 100800,
         u"11 of 100800 clips cannot be merged and will be left out:\n"
         u"\n"
         u"D:\\Porch\\2019Y07M18D08H\\10M00S.mp4 (missing)\n"
         u"D:\\Porch\\2019Y07M18D08H\\11M00S.mp4 (empty)\n"
         u"D:\\Porch\\2019Y07M18D08H\\12M00S.mp4 (unreadable)\n"
         u"D:\\Porch\\2019Y07M18D08H\\13M00S.mp4 (damaged)\n"
         u"D:\\Porch\\2019Y07M18D08H\\14M00S.mp4 (missing)\n"
         u"D:\\Porch\\2019Y07M18D08H\\15M00S.mp4 (empty)\n"
         u"D:\\Porch\\2019Y07M18D08H\\16M00S.mp4 (unreadable)\n"
         u"D:\\Porch\\2019Y07M18D08H\\17M00S.mp4 (damaged)\n"
         u"D:\\Porch\\2019Y07M18D08H\\18M00S.mp4 (missing)\n"
         u"D:\\Porch\\2019Y07M18D08H\\19M00S.mp4 (empty)\n"
         u"and 1 more\n"
         u"\n"
         u"12 of 100800 clips are cut short and will be merged with what they hold:\n"
         u"\n"
         u"D:\\Porch\\2019Y07M18D08H\\30M00S.mp4 (cut short: 41 of 60 s kept)\n"
         u"D:\\Porch\\2019Y07M18D08H\\31M00S.mp4 (cut short: 42 of 60 s kept)\n"
         u"D:\\Porch\\2019Y07M18D08H\\32M00S.mp4 (cut short: 43 of 60 s kept)\n"
         u"D:\\Porch\\2019Y07M18D08H\\33M00S.mp4 (cut short: 44 of 60 s kept)\n"
         u"D:\\Porch\\2019Y07M18D08H\\34M00S.mp4 (cut short: 45 of 60 s kept)\n"
         u"D:\\Porch\\2019Y07M18D08H\\35M00S.mp4 (cut short: 46 of 60 s kept)\n"
         u"D:\\Porch\\2019Y07M18D08H\\36M00S.mp4 (cut short: 47 of 60 s kept)\n"
         u"D:\\Porch\\2019Y07M18D08H\\37M00S.mp4 (cut short: 48 of 60 s kept)\n"
         u"D:\\Porch\\2019Y07M18D08H\\38M00S.mp4 (cut short: 49 of 60 s kept)\n"
         u"D:\\Porch\\2019Y07M18D08H\\39M00S.mp4 (cut short: 50 of 60 s kept)\n"
         u"and 2 more\n"
         u"\n"
         u"Press OK to merge the other clips."},
        {0, 0, 1, 5,
         u"1 of 5 clips lost their index when the camera's power went and will be merged as rebuilt from a "
         u"neighbouring clip of the same camera:\n"
         u"\n"
         u"D:\\Porch\\2019Y07M18D08H\\50M00S.mp4 (rebuilt: 8 of 60 s)\n"
         u"\n"
         u"Press OK to merge the clips."},
        {1, 1, 2, 60,
         u"1 of 60 clips cannot be merged and will be left out:\n"
         u"\n"
         u"D:\\Porch\\2019Y07M18D08H\\10M00S.mp4 (missing)\n"
         u"\n"
         u"1 of 60 clips are cut short and will be merged with what they hold:\n"
         u"\n"
         u"D:\\Porch\\2019Y07M18D08H\\30M00S.mp4 (cut short: 41 of 60 s kept)\n"
         u"\n"
         u"2 of 60 clips lost their index when the camera's power went and will be merged as rebuilt from a "
         u"neighbouring clip of the same camera:\n"
         u"\n"
         u"D:\\Porch\\2019Y07M18D08H\\50M00S.mp4 (rebuilt: 8 of 60 s)\n"
         u"D:\\Porch\\2019Y07M18D08H\\51M00S.mp4 (rebuilt: 9 of 60 s, sound silent)\n"
         u"\n"
         u"Press OK to merge the other clips."},
    };
    for (const auto& c : cases) {
        // The counts go to the lists in the order of RunQuestion's parameters. The three lists
        // have different wordings, so a swapped pair would show in the text.
        EXPECT_EQ(ToUtf8(RunQuestion(LeftOut(c.leftOut), CutShort(c.cutShort), Rebuilt(c.rebuilt), c.total)),
                  ToUtf8(WindowsLines(c.text)))
            << c.leftOut << " left out, " << c.cutShort << " cut short, " << c.rebuilt << " rebuilt";
    }
    // With nothing cut short, the question is the one about the clips left
    // out, to the letter.
    for (const int leftOut : {1, 10, 13}) {
        // LeftOutListText ends without a line break, so the empty line and the request to press OK
        // are added here. The counts cover a single clip, a full list and one with "and 3 more".
        EXPECT_EQ(ToUtf8(RunQuestion(LeftOut(leftOut), {}, {}, 60)),
                  ToUtf8(LeftOutListText(LeftOut(leftOut), 60) + u"\r\n\r\nPress OK to merge the other clips."));
    }
}

// A rebuilt clip whose sound is kept whole says nothing of it; one whose
// last part is silent says after how many seconds of its own sound.
TEST(RunTexts, ARebuiltClipSaysWhereItsSoundIsSilent) {
    // The seconds of whole sound matter only when the sound is silent at the end. With 38 the line
    // says "silent after 38 s"; with 0 there is no sound to speak of before the silence, and it
    // says just "sound silent".
    const struct {
        bool silent;
        std::uint32_t wholeSeconds;
        const char16_t* line;
    } cases[] = {
        {false, 0, u"D:\\Porch\\2019Y07M18D08H\\50M00S.mp4 (rebuilt: 41 of 60 s)"},
        {true, 38, u"D:\\Porch\\2019Y07M18D08H\\50M00S.mp4 (rebuilt: 41 of 60 s, sound silent after 38 s)"},
        {true, 0, u"D:\\Porch\\2019Y07M18D08H\\50M00S.mp4 (rebuilt: 41 of 60 s, sound silent)"},
    };
    for (const auto& c : cases) {
        // The same length in all three cases, 41 * 12800 of 60 * 12800 ticks, so that only the
        // words about the sound differ.
        const RebuiltCutClip clip{ClipPath(50), {12800, 41 * 12800, 60 * 12800}, c.silent, c.wholeSeconds};
        const auto question = ToUtf8(RunQuestion({}, {}, {clip}, 5));
        // The line break is part of what is searched for, so nothing may follow the closing
        // bracket. The first case thus also proves that kept sound is not mentioned.
        EXPECT_NE(question.find(ToUtf8(c.line) + "\r\n"), std::string::npos) << question;
    }
}

// The seconds of a clip cut short: the whole rounded, the part kept rounded
// down, so that a clip that lacks a moment never shows as whole.
TEST(RunTexts, ACutShortClipShowsTheSecondsKeptRoundedDownOfTheWholeRounded) {
    // Rounding down alone would not do: a clip of 59,960 ticks at 1000 a second rounds to 60 s,
    // and with every tick kept it must read "60 of 60", not "59 of 60". With 10 ticks fewer it
    // reads 59. For the whole, 300 s and 6399 of 12800 ticks stay 300, being just under the half,
    // while 60 s and 300 of 600 ticks become 61.
    const struct {
        ClipLength length;
        const char16_t* line;
    } cases[] = {
        {{90000, 41 * 90000, 60 * 90000}, u"(cut short: 41 of 60 s kept)"},
        {{10240, 10240 * 59 + 10239, 10240 * 60}, u"(cut short: 59 of 60 s kept)"},           // 1 tick short
        {{1000, 59'960, 59'960}, u"(cut short: 60 of 60 s kept)"},                            // every sample kept
        {{1000, 59'950, 59'960}, u"(cut short: 59 of 60 s kept)"},                            //
        {{1000, 400, 1'000}, u"(cut short: 0 of 1 s kept)"},                                  //
        {{12800, 12800 * 299 + 6400, 12800 * 300 + 6399}, u"(cut short: 299 of 300 s kept)"}, // a phone's five minutes
        {{600, 30 * 600, 60 * 600 + 300}, u"(cut short: 30 of 61 s kept)"},                   // a half second rounds up
    };
    for (const auto& c : cases) {
        const std::u16string text = RunQuestion({}, {{u"a.mp4", c.length}}, {}, 1);
        const std::u16string line = u"a.mp4 " + std::u16string(c.line);
        // The line breaks on both sides make sure that the clip has a line of its own with nothing
        // before or after it.
        EXPECT_NE(text.find(u"\r\n" + line + u"\r\n"), std::u16string::npos) << ToUtf8(text);
    }
}

// The refusal of a video that the target's file system cannot hold: the
// video, its size, the file system and its largest file, and the setting
// that cuts the videos shorter.
TEST(RunTexts, AnOversizedVideoIsNamedWithItsSizeTheLimitAndTheWayOut) {
    // The last argument is the largest size allowed, 4,294,967,295, but the message says "smaller
    // than" and so names one byte more, 4,294,967,296. The video's 6,442,450,944 bytes are exactly
    // 6 * 1,073,741,824, hence 6.0 GB without rounding.
    EXPECT_EQ(
        ToUtf8(OversizedVideoMessage(u"E:\\Porch_2019_07_18_083900.mp4", 6442450944, u"FAT32", 4294967295)),
        ToUtf8(WindowsLines(
            u"The video \"E:\\Porch_2019_07_18_083900.mp4\" would take 6.0 GB (6,442,450,944 bytes), but the "
            u"target folder is on a FAT32 drive, where a file must be smaller than 4.0 GB (4,294,967,296 bytes).\n"
            u"\n"
            u"Choose a shorter Longest video, or a target folder on a drive formatted as NTFS or exFAT.")));
}

// The gigabytes of the video are rounded up, so that it never reads as
// smaller than the bound; the bound's to the nearest tenth.
TEST(RunTexts, TheSizesOfAnOversizedVideoInGigabytesAndBytes) {
    // A gigabyte is 1,073,741,824 bytes here. Five of them, 5,368,709,120 bytes, read 5.0, and a
    // single byte more already reads 5.1. 123,456,789,012 bytes are about 114.98 and go up to
    // 115.0. The smallest size is the first one above the limit: it reads 4.0 GB like the bound,
    // and only the bytes tell exactly how the two compare.
    const struct {
        std::uint64_t size;
        const char16_t* fileSystem;
        const char16_t* sizeText;
    } cases[] = {
        {4294967296, u"FAT32", u"would take 4.0 GB (4,294,967,296 bytes)"},
        {4294967297, u"FAT32", u"would take 4.1 GB (4,294,967,297 bytes)"},
        {5368709120, u"FAT32", u"would take 5.0 GB (5,368,709,120 bytes)"},
        {5368709121, u"FAT", u"would take 5.1 GB (5,368,709,121 bytes)"},
        {107374182400, u"FAT32", u"would take 100.0 GB (107,374,182,400 bytes)"}, // a week of a card
        {123456789012, u"FAT32", u"would take 115.0 GB (123,456,789,012 bytes)"},
    };
    for (const auto& c : cases) {
        const std::u16string text = OversizedVideoMessage(u"v.mp4", c.size, c.fileSystem, 4294967295);
        // The quoted name before the size and the comma after it tie the figures to the video, as
        // the bound is also given in gigabytes and bytes in the same message.
        EXPECT_NE(text.find(u"\"v.mp4\" " + std::u16string(c.sizeText) + u", "), std::u16string::npos) << ToUtf8(text);
        // The name of the file system is passed on as it is, so FAT and FAT32 must each appear
        // under their own name, though the limit is the same.
        EXPECT_NE(text.find(u" on a " + std::u16string(c.fileSystem) + u" drive, "), std::u16string::npos)
            << ToUtf8(text);
        EXPECT_NE(text.find(u"smaller than 4.0 GB (4,294,967,296 bytes)."), std::u16string::npos) << ToUtf8(text);
    }
}

} // namespace
} // namespace orvalen

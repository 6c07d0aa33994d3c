#include "PosixNames.h"
#include "MergeText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace orvalen {
namespace {

// Names that are no UTF-8, or that hold what the core reads otherwise: each
// comes back byte for byte, and what the core holds is said.
TEST(PosixNames, HostBytesComeBackExactly) {
    struct Case {
        std::string bytes;
        std::u16string core;
    };
    const Case cases[] = {
        {"/srv/cams/Porch/2019Y07M18D08H/39M00S.mp4", u"\\srv\\cams\\Porch\\2019Y07M18D08H\\39M00S.mp4"},
        {"/cams/Caf\xC3\xA9", u"\\cams\\Caf\u00E9"},
        {"/cams/Caf\xE9", u"\\cams\\Caf\xDCE9"}, // Latin-1
        {"/cams/a\\b", u"\\cams\\a\xDC5C"
                       u"b"},                              // a backslash in a name
        {"\xC0\xAF", u"\xDCC0\xDCAF"},                     // an overlong "/"
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},           // an encoded surrogate
        {"x\xE2\x82", u"x\xDCE2\xDC82"},                   // a sequence cut short
        {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"}, // past U+10FFFF
        {"\xF0\x90\x80\x80\xFF", u"\U00010000\xDCFF"},     // a pair whose low half looks escaped
        {"\xF0\x90\x83\xBF\xE9", u"\U000100FF\xDCE9"},
        {"it's", u"it's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FromPosixName(c.bytes), c.core);
        EXPECT_EQ(ToPosixName(FromPosixName(c.bytes)), c.bytes);
    }
}

// Every name a POSIX file system can hold (any bytes but NUL) survives the
// way into the core and back.
TEST(PosixNames, AnyBytesRoundTrip) {
    std::mt19937 random(33);
    std::uniform_int_distribution<int> length(0, 24);
    // Bytes near the edges of UTF-8's ranges come more often than chance.
    const unsigned char interesting[] = {'/',  '\\', 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                         0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0xA0, 0x9F, 0x8F, 0x90};
    std::uniform_int_distribution<int> pick(0, 2 * static_cast<int>(sizeof interesting) - 1);
    std::uniform_int_distribution<int> any(1, 255);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        for (int n = length(random); n > 0; --n) {
            const int p = pick(random);
            bytes += static_cast<char>(p < static_cast<int>(sizeof interesting) ? interesting[p] : any(random));
        }
        ASSERT_EQ(ToPosixName(FromPosixName(bytes)), bytes);
    }
}

TEST(PosixNames, OutputShowsSlashesAndEscapedBytes) {
    EXPECT_EQ(DisplayPosixText(FromPosixName("left out: /cams/Caf\xE9/a\\b (empty)")),
              u"left out: /cams/Caf\\xE9/a\\b (empty)");
    EXPECT_EQ(DisplayPosixText(FromPosixName("/cams/Caf\xC3\xA9")), u"/cams/Caf\u00E9");
    EXPECT_EQ(DisplayPosixText(FromPosixName("\xF0\x90\x80\x80")), u"\U00010000");
}

// A line shows a line break of a name as its byte; a text keeps its own.
TEST(PosixNames, ALineShowsTheLineBreaksOfANameAsBytes) {
    EXPECT_EQ(DisplayPosixLine(FromPosixName("left out: /cams/Yard\nback\r/a.mp4 (empty)")),
              u"left out: /cams/Yard\\x0Aback\\x0D/a.mp4 (empty)");
    EXPECT_EQ(DisplayPosixText(u"one\ntwo\n"), u"one\ntwo\n");
}

// A POSIX ffmpeg opens each entry by its bytes: the host's own, with "/",
// its apostrophes quoted for the concat demuxer, one a line.
TEST(PosixNames, ConcatListsForAPosixFfmpegSpellTheHostBytes) {
    ConcatList list(ListPathForm::Posix);
    list.Add(FromPosixName("/cams/It's Caf\xE9/2019Y07M18D08H/39M00S.mp4"));
    list.Add(FromPosixName("/cams/a\\b/2019Y07M18D08H/40M00S.mp4"));
    EXPECT_EQ(list.Bytes(), "file '/cams/It'\\''s Caf\xE9/2019Y07M18D08H/39M00S.mp4'\n"
                            "file '/cams/a\\b/2019Y07M18D08H/40M00S.mp4'\n");
    // The window's lists stay as they are.
    ConcatList windows;
    windows.Add(u"D:\\Cams\\It's\\2019Y07M18D08H\\39M00S.mp4");
    EXPECT_EQ(windows.Bytes(), "file 'D:\\Cams\\It'\\''s\\2019Y07M18D08H\\39M00S.mp4'\r\n");
}

} // namespace
} // namespace orvalen

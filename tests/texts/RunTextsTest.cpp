// The question and the error about the clips that Run leaves out.
#include "RunTexts.h"

#include "Utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvalen {
namespace {

std::vector<LeftOutClip> LeftOut(int count) {
    const ClipCondition conditions[] = {ClipCondition::Missing, ClipCondition::Empty, ClipCondition::Unreadable,
                                        ClipCondition::Damaged};
    std::vector<LeftOutClip> clips;
    for (int i = 0; i < count; ++i) {
        clips.push_back(
            {u"D:\\Porch\\2019Y07M18D08H\\" + Ascii(std::to_string(10 + i)) + u"M00S.mp4", conditions[i % 4]});
    }
    return clips;
}

// Written with "\n"; the message breaks its lines with CR LF.
std::u16string WindowsLines(const char16_t* text) {
    std::u16string lines;
    for (const char16_t* c = text; *c; ++c) {
        if (*c == u'\n') lines += u'\r';
        lines += *c;
    }
    return lines;
}

TEST(RunTexts, LeftOutMessageListsTheFirstTenClipsWithTheirReasons) {
    const struct {
        int leftOut;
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
        EXPECT_EQ(ToUtf8(LeftOutMessage(LeftOut(c.leftOut), c.total)), ToUtf8(WindowsLines(c.text)))
            << c.leftOut << " left out";
    }
}

} // namespace
} // namespace orvalen

#include "WildcardMatch.h"

#include <gtest/gtest.h>

#include <string_view>

namespace orvalen {
namespace {

struct MatchCase {
    std::u16string_view name;
    std::u16string_view mask;
    bool matches;
};

TEST(WildcardMatch, MatchesTheWholeNameInAnyCase) {
    const MatchCase cases[] = {
        {u"39M00S.mp4", u"*.mp4", true},
        {u"39M00S.MP4", u"*.mp4", true},
        {u"39m00s.Mp4", u"*.MP4", true},
        {u".mp4", u"*.mp4", true},       // "*" also stands for nothing
        {u"a.mp4.bak", u"*.mp4", false}, // the whole name, not a part
        {u"a.mp4x", u"*.mp4", false},
        {u"amp4", u"*.mp4", false},
        {u"a.mp4.mp4", u"*.mp4", true},    // the star takes the first ".mp4"
        {u"2019Y07M18D08H", u"*.*", true}, // "*.*" matches names without a dot
        {u"", u"*.*", true},
        {u"a.b.c", u"*.*", true},
        {u"name", u"*", true},
        {u"a.mp3", u"?.mp?", true},
        {u"ab.mp3", u"?.mp?", false},
        {u".mp3", u"?.mp?", false}, // "?" stands for exactly one character
        {u"x", u"", false},
        {u"", u"", true},
        {u"abcabcabd", u"*abc*abd", true}, // back-tracking over a false start
        {u"abcabcab", u"*abc*abd", false},
        {u"report.", u"*.", true},
        {u"ÄRGER.mp4", u"ärger.MP4", true}, // Latin-1 letters fold
        {u"ЛЕТО.mp4", u"лето.mp4", true},   // Cyrillic letters fold
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(MatchesWildcard(c.name, c.mask), c.matches)
            << "name \"" << std::string(c.name.begin(), c.name.end()) << "\", mask \""
            << std::string(c.mask.begin(), c.mask.end()) << "\"";
    }
}

TEST(WildcardMatch, FoldsOnlyLetters) {
    EXPECT_EQ(FoldCase(u'a'), u'A');
    EXPECT_EQ(FoldCase(u'z'), u'Z');
    EXPECT_EQ(FoldCase(u'A'), u'A');
    EXPECT_EQ(FoldCase(u'5'), u'5');
    EXPECT_EQ(FoldCase(u'\\'), u'\\');
    EXPECT_EQ(FoldCase(u'{'), u'{'); // just after "z"
    EXPECT_EQ(FoldCase(u'÷'), u'÷'); // among the Latin-1 small letters, but none
    EXPECT_EQ(FoldCase(u'ß'), u'ß'); // no single capital
    EXPECT_EQ(FoldCase(u'ё'), u'Ё');
}

} // namespace
} // namespace orvalen

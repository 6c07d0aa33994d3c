/*
 * Pins down how a clip path is recognised and taken apart by its last 25 UTF-16 code units: an
 * hour folder of 14, a backslash, six for minute and second, a dot and three more. Tables of paths
 * drive the layout test and the camera name as parameterised tests, while the stamp's numbers and
 * the digit test are checked in plain ones. The layout test vouches for marks and digits alone, so
 * a path it accepts may still hold month 13 or minute 61, and the stamp reader hands such numbers
 * on unchanged.
 */
#include "ClipPath.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace orvalen {
namespace {

// The path is UTF-16, so places and lengths in the table count code units, not characters.
struct PredicateCase {
    std::u16string path;
    bool clip;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type; without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const PredicateCase& c, std::ostream* out) { *out << ToUtf8(c.path); }

class ClipPathPredicate : public testing::TestWithParam<PredicateCase> {};

// Each value of the table runs as a test of its own, named by its position, so a case put in the
// middle renumbers those after it.
TEST_P(ClipPathPredicate, FollowsTheLayout) { EXPECT_EQ(IsClipPath(GetParam().path), GetParam().clip); }

// In the tail the marks Y, M, D and H stand at places 4, 7, 10 and 13, the backslash at 14, M and
// S at 17 and 20, the dot at 21. A longer path is judged from its end: with "019Y" place 0 is the
// backslash before the folder and fails, while the x of "x2019Y" lies in front and goes unseen. A
// two-unit extension passes when the path begins with the hour folder, but fails behind
// "D:\Cams\", where the last 25 units start one place too early.
INSTANTIATE_TEST_SUITE_P(Layout, ClipPathPredicate,
                         testing::Values(PredicateCase{u"D:\\Cams\\Porch\\2019Y07M18D08H\\39M00S.mp4", true},
                                         // The extension is not looked at.
                                         PredicateCase{u"D:\\Cams\\Porch\\2019Y07M18D08H\\39M00S.MP4", true},
                                         PredicateCase{u"D:\\Cams\\Porch\\2019Y07M18D08H\\39M00S.xyz", true},
                                         // Impossible calendar values are still clip paths.
                                         PredicateCase{u"D:\\Cams\\2019Y13M40D25H\\61M99S.mp4", true},
                                         // Each mark wrong in turn.
                                         PredicateCase{u"D:\\Cams\\2019X07M18D08H\\39M00S.mp4", false},
                                         PredicateCase{u"D:\\Cams\\2019Y07X18D08H\\39M00S.mp4", false},
                                         PredicateCase{u"D:\\Cams\\2019Y07M18X08H\\39M00S.mp4", false},
                                         PredicateCase{u"D:\\Cams\\2019Y07M18D08X\\39M00S.mp4", false},
                                         PredicateCase{u"D:\\Cams\\2019Y07M18D08H\\39X00S.mp4", false},
                                         PredicateCase{u"D:\\Cams\\2019Y07M18D08H\\39M00X.mp4", false},
                                         PredicateCase{u"D:\\Cams\\2019Y07M18D08H\\39M00S_mp4", false},
                                         PredicateCase{u"D:\\Cams\\2019y07m18d08h\\39m00s.mp4", false},
                                         PredicateCase{u"D:\\Cams\\2019Y07M18D08H/39M00S.mp4", false},
                                         // A letter, a full-width digit and an Arabic-Indic digit at digit places.
                                         PredicateCase{u"D:\\Cams\\2O19Y07M18D08H\\39M00S.mp4", false},
                                         PredicateCase{u"D:\\Cams\\2019Y07M18D08H\\3\uFF19M00S.mp4", false},
                                         PredicateCase{u"D:\\Cams\\2019Y07M18D\u0660\u0668H\\39M00S.mp4", false},
                                         // Anything in front of the minute digits shifts the layout.
                                         PredicateCase{u"D:\\Cams\\2019Y07M18D08H\\._39M00S.mp4", false},
                                         PredicateCase{u"D:\\Cams\\2019Y07M18D08H\\x39M00S.mp4", false},
                                         // Hour folder names of 13 and 15 characters.
                                         PredicateCase{u"D:\\Cams\\019Y07M18D08H\\39M00S.mp4", false},
                                         PredicateCase{u"D:\\Cams\\x2019Y07M18D08H\\39M00S.mp4", true},
                                         // Lengths 0, 21, 22, 24, 25 and 26.
                                         PredicateCase{u"", false}, PredicateCase{u"2019Y07M18D08H\\39M00S", false},
                                         PredicateCase{u"2019Y07M18D08H\\39M00S.", true},
                                         PredicateCase{u"2019Y07M18D08H\\39M00S.mp", true},
                                         PredicateCase{u"2019Y07M18D08H\\39M00S.mp4", true},
                                         PredicateCase{u"\\2019Y07M18D08H\\39M00S.mp4", true},
                                         // A character outside the BMP is two code units: in front of the
                                         // tail it changes nothing, inside the tail it shifts the layout.
                                         PredicateCase{u"D:\\\U0001F4F7\\2019Y07M18D08H\\39M00S.mp4", true},
                                         PredicateCase{u"D:\\Cams\\2019Y07M18D08H\\39M00S.m\U0001F4F7", true},
                                         PredicateCase{u"D:\\Cams\\2019Y07M18D08H\\39M00S.\U0001F4F7", false},
                                         PredicateCase{u"D:\\Cams\\2019Y07M18D08H\\39M00S\U0001F4F7mp4", false}));

TEST(ClipPath, ReadsTheFieldsWithoutRangeTest) {
    // The parentheses keep the commas inside the braces from splitting the macro's arguments. The
    // fields run from year down to second.
    EXPECT_EQ(ReadClipStamp(u"D:\\Cams\\Porch\\2019Y07M18D08H\\39M05S.mp4"), (ClipStamp{2019, 7, 18, 8, 39, 5}));
    EXPECT_EQ(ReadClipStamp(u"D:\\2019Y13M40D25H\\61M99S.mp4"), (ClipStamp{2019, 13, 40, 25, 61, 99}));
    EXPECT_EQ(ReadClipStamp(u"0000Y00M00D00H\\00M00S.mp4"), (ClipStamp{0, 0, 0, 0, 0, 0}));
    // The largest number each field can spell, in a path of 22 units that ends at the dot: the
    // stamp does not depend on an extension.
    EXPECT_EQ(ReadClipStamp(u"9999Y99M99D99H\\99M99S."), (ClipStamp{9999, 99, 99, 99, 99, 99}));
}

TEST(ClipPath, OnlyAsciiDigitsAreDigits) {
    struct Case {
        char16_t c;
        bool digit;
    };
    // The ends of the ASCII digits, their neighbours, and digits of other scripts.
    const Case cases[] = {
        {u'0', true},       {u'1', true},       {u'5', true},       {u'9', true},       {u'/', false},
        {u':', false},      {u'\0', false},     {u'O', false},      {u'\u00B2', false}, {u'\u0660', false},
        {u'\u06F0', false}, {u'\u0966', false}, {u'\uFF10', false}, {u'\uFF19', false}, {u'\uFFFF', false},
    };
    // The cast to int makes the stream print the code unit's number, in hex without leading zeros:
    // U+660 for the Arabic-Indic zero.
    for (const Case& c : cases)
        EXPECT_EQ(IsNum(c.c), c.digit) << "U+" << std::hex << int(c.c);
    // The table samples the code units, this sweep covers all 65536 of them: a test that took in
    // another script's digits as well would count more than ten.
    int digits = 0;
    // The counter is wider than the code unit on purpose: a char16_t would wrap from 0xFFFF to 0
    // and the loop would never end.
    for (char32_t c = 0; c <= 0xFFFF; ++c)
        digits += IsNum(static_cast<char16_t>(c)) ? 1 : 0;
    EXPECT_EQ(digits, 10) << "code units taken as digits";
}

// An empty camera is an expected answer too, for paths with no name in that place.
struct CameraCase {
    std::u16string path;
    std::u16string camera;
};

void PrintTo(const CameraCase& c, std::ostream* out) { *out << ToUtf8(c.path); }

class CameraName : public testing::TestWithParam<CameraCase> {};

TEST_P(CameraName, IsTheFolderAboveTheHourFolder) { EXPECT_EQ(GetCameraName(GetParam().path), GetParam().camera); }

// The name is a whole path component. Where the unit before the 25-unit tail is a backslash, it is
// the component in front of that backslash; where it is a letter, as in "x2019Y07M18D08H", it is
// the component holding that letter, here the hour folder itself. A path that starts with the hour
// folder likewise gives that folder's name.
INSTANTIATE_TEST_SUITE_P(
    Paths, CameraName,
    testing::Values(CameraCase{u"D:\\Cams\\Porch\\2019Y07M18D08H\\39M00S.mp4", u"Porch"},
                    CameraCase{u"D:\\2019Y07M18D08H\\39M00S.mp4", u"D:"},
                    CameraCase{u"\\\\nas\\porch\\2019Y07M18D08H\\39M00S.mp4", u"porch"},
                    CameraCase{u"D:\\Cams\\Porch\\x2019Y07M18D08H\\39M00S.mp4", u"x2019Y07M18D08H"},
                    CameraCase{u"2019Y07M18D08H\\39M00S.mp4", u"2019Y07M18D08H"},
                    CameraCase{u"D:\\Cams\\Kid's room 100%\\2019Y07M18D08H\\39M00S.mp4", u"Kid's room 100%"},
                    CameraCase{u"D:\\Cams\\\U0001F4F7 caf\u00E9\\2019Y07M18D08H\\39M00S.mp4", u"\U0001F4F7 caf\u00E9"},
                    // Empty names: two backslashes in front of the tail, and a
                    // short path that begins with one.
                    CameraCase{u"D:\\Cams\\\\2019Y07M18D08H\\39M00S.mp4", u""},
                    CameraCase{u"\\2019Y07M18D08H\\39M00S.mp4", u""}, CameraCase{u"", u""},
                    // The scan reaches the path's first character, a backslash.
                    CameraCase{u"\\Porch\\2019Y07M18D08H\\39M00S.mp4", u"Porch"},
                    CameraCase{u"\\P\\2019Y07M18D08H\\39M00S.mp4", u"P"}));

} // namespace
} // namespace orvalen

/*
 * Runs ValidateFileStructures, which edits a list of paths in place, and checks that only clip
 * paths stay, in their order and with repeats. One table serves both tests: the first filters each
 * case's items, the second filters the expected list again and wants it unchanged.
 */
#include "ClipFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvalen {
namespace {

const std::u16string kClipA = u"D:\\Cams\\Porch\\2019Y07M18D08H\\58M00S.mp4";
const std::u16string kClipB = u"D:\\Cams\\Porch\\2019Y07M18D08H\\59M00S.MP4";
const std::u16string kClipC = u"D:\\2019Y07M18D09H\\00M00S.mp4";
const std::u16string kNotes = u"D:\\Cams\\Porch\\notes.mp4";
const std::u16string kDotFile = u"D:\\Cams\\Porch\\2019Y07M18D08H\\._39M00S.mp4";
// Fails by the case of its marks: y, m, d, h and s in lower case are refused, though the extension
// of kClipB passes in upper case.
const std::u16string kLowerMarks = u"D:\\Cams\\Porch\\2019y07m18d08h\\39m00s.mp4";

struct FilterCase {
    const char* what;
    std::vector<std::u16string> items;
    std::vector<std::u16string> kept;
};

const FilterCase kFilterCases[] = {
    {"empty list", {}, {}},
    {"all clips", {kClipA, kClipB, kClipC}, {kClipA, kClipB, kClipC}},
    {"no clips", {kNotes, kDotFile, kLowerMarks}, {}},
    {"mixed", {kNotes, kClipA, kDotFile, kClipB, kLowerMarks, kClipC}, {kClipA, kClipB, kClipC}},
    {"duplicates kept", {kClipA, kNotes, kClipA}, {kClipA, kClipA}},
    {"first and last fail", {kNotes, kClipC, kClipA, kDotFile}, {kClipC, kClipA}},
};

TEST(ClipFilter, KeepsTheClipsInTheirOrder) {
    for (const FilterCase& c : kFilterCases) {
        // A copy, because the filter changes its argument and the table is const.
        std::vector<std::u16string> items = c.items;
        ValidateFileStructures(items);
        EXPECT_EQ(items, c.kept) << c.what;
    }
}

TEST(ClipFilter, FilteringAgainRemovesNothing) {
    for (const FilterCase& c : kFilterCases) {
        std::vector<std::u16string> items = c.kept;
        ValidateFileStructures(items);
        EXPECT_EQ(items, c.kept) << c.what;
    }
}

} // namespace
} // namespace orvalen

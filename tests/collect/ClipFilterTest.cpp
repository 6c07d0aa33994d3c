#include "ClipFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvalen {
namespace {

// Read and deleted by index, as the window's list box is; records the
// indices it is asked to delete.
class IndexedList {
public:
    explicit IndexedList(std::vector<std::u16string> items) : items_(std::move(items)) {}

    int Count() const { return static_cast<int>(items_.size()); }
    std::u16string Item(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    void Delete(int index) {
        items_.erase(items_.begin() + index);
        deleted_.push_back(index);
    }

    const std::vector<std::u16string>& Items() const { return items_; }
    const std::vector<int>& Deleted() const { return deleted_; }

private:
    std::vector<std::u16string> items_;
    std::vector<int> deleted_;
};

const std::u16string kClipA = u"D:\\Cams\\Porch\\2019Y07M18D08H\\58M00S.mp4";
const std::u16string kClipB = u"D:\\Cams\\Porch\\2019Y07M18D08H\\59M00S.MP4";
const std::u16string kClipC = u"D:\\2019Y07M18D09H\\00M00S.mp4";
const std::u16string kNotes = u"D:\\Cams\\Porch\\notes.mp4";
const std::u16string kDotFile = u"D:\\Cams\\Porch\\2019Y07M18D08H\\._39M00S.mp4";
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

TEST(ClipFilter, IndexedListKeepsTheClipsInTheirOrder) {
    for (const FilterCase& c : kFilterCases) {
        IndexedList list(c.items);
        ValidateFileStructures(list);
        EXPECT_EQ(list.Items(), c.kept) << c.what;
    }
}

TEST(ClipFilter, IndexedListIsWalkedFromTheLastItemToTheFirst) {
    IndexedList list({kNotes, kClipA, kDotFile, kClipB, kLowerMarks});
    ValidateFileStructures(list);
    // Each index names the item as it stood before the walk: no deletion
    // moved an item that had still to be looked at.
    EXPECT_EQ(list.Deleted(), (std::vector<int>{4, 2, 0}));
}

TEST(ClipFilter, VectorGivesTheSameResult) {
    for (const FilterCase& c : kFilterCases) {
        std::vector<std::u16string> items = c.items;
        ValidateFileStructures(items);
        EXPECT_EQ(items, c.kept) << c.what;
    }
}

TEST(ClipFilter, FilteringAgainRemovesNothing) {
    for (const FilterCase& c : kFilterCases) {
        IndexedList list(c.kept);
        ValidateFileStructures(list);
        EXPECT_TRUE(list.Deleted().empty()) << c.what;
    }
}

} // namespace
} // namespace orvalen

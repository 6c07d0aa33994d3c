// The text about the folders a search could not read in full.
#include "WorkTexts.h"

#include "DirectoryEnumeration.h"
#include "SystemCodeText.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvalen {
namespace {

// Two codes that every host words: 5 is "access denied" on Windows and an
// input/output error on POSIX, 13 "the data is invalid" and "permission
// denied".
constexpr std::uint32_t kCodes[] = {5, 13};

// Makes up folders that could not be read and checks the whole text that UnreadFoldersText gives
// for them. Unread alternates between two failed calls and their codes: even positions get
// FindFirstFileExW with 5, odd ones FindNextFileW with 13. The expected texts hold marks in place
// of the system's words, and Expected fills them in from SystemCodeText on the host that runs the
// test. The hours count up from 10, so 14 folders reach 23.
std::vector<UnreadFolder> Unread(int count) {
    std::vector<UnreadFolder> folders;
    for (int i = 0; i < count; ++i) {
        folders.push_back({u"D:\\Porch\\2019Y07M18D" + Ascii(std::to_string(10 + i)) + u"H\\",
                           i % 2 ? u"FindNextFileW" : u"FindFirstFileExW", kCodes[i % 2]});
    }
    return folders;
}

// Written with "\n" and with "@5" and "@13" where the system's words for
// those codes go, which differ between Windows, Wine and Linux.
std::u16string Expected(const char16_t* text) {
    std::u16string expected;
    for (const char16_t* c = text; *c; ++c) {
        if (*c == u'\n') {
            expected += u"\r\n";
        } else if (*c == u'@') {
            // One digit is enough to tell the marks apart, because only "@5" and "@13" are used.
            // Anything else after "@" would be taken for 13.
            const std::uint32_t code = c[1] == u'5' ? 5 : 13;
            expected += SystemCodeText(code);
            // Skips the digits of the mark, one for "@5" and two for "@13"; the loop's own step
            // then passes the "@".
            c += code == 5 ? 1 : 2;
        } else {
            expected += *c;
        }
    }
    return expected;
}

// One folder has a wording of its own, "1 folder" and "clips in it". Ten folders are all listed,
// and from 11 on the rest are only counted: 14 end with "and 4 more".
TEST(WorkTexts, UnreadFoldersTextNamesTheFirstTenWithTheSystemsReasons) {
    ASSERT_FALSE(SystemCodeText(5).empty());
    // If both codes had the same words, a folder shown with the reason of its neighbour would go
    // unnoticed.
    ASSERT_NE(SystemCodeText(5), SystemCodeText(13));
    const struct {
        int unread;
        const char16_t* text;
    } cases[] = {
        {1, u"1 folder could not be read in full, so clips in it may be missing from the list:\n"
            u"\n"
            u"D:\\Porch\\2019Y07M18D10H\\ (@5)"},
        {10, u"10 folders could not be read in full, so clips in them may be missing from the list:\n"
             u"\n"
             u"D:\\Porch\\2019Y07M18D10H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D11H\\ (@13)\n"
             u"D:\\Porch\\2019Y07M18D12H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D13H\\ (@13)\n"
             u"D:\\Porch\\2019Y07M18D14H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D15H\\ (@13)\n"
             u"D:\\Porch\\2019Y07M18D16H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D17H\\ (@13)\n"
             u"D:\\Porch\\2019Y07M18D18H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D19H\\ (@13)"},
        {11, u"11 folders could not be read in full, so clips in them may be missing from the list:\n"
             u"\n"
             u"D:\\Porch\\2019Y07M18D10H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D11H\\ (@13)\n"
             u"D:\\Porch\\2019Y07M18D12H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D13H\\ (@13)\n"
             u"D:\\Porch\\2019Y07M18D14H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D15H\\ (@13)\n"
             u"D:\\Porch\\2019Y07M18D16H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D17H\\ (@13)\n"
             u"D:\\Porch\\2019Y07M18D18H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D19H\\ (@13)\n"
             u"and 1 more"},
        {14, u"14 folders could not be read in full, so clips in them may be missing from the list:\n"
             u"\n"
             u"D:\\Porch\\2019Y07M18D10H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D11H\\ (@13)\n"
             u"D:\\Porch\\2019Y07M18D12H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D13H\\ (@13)\n"
             u"D:\\Porch\\2019Y07M18D14H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D15H\\ (@13)\n"
             u"D:\\Porch\\2019Y07M18D16H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D17H\\ (@13)\n"
             u"D:\\Porch\\2019Y07M18D18H\\ (@5)\n"
             u"D:\\Porch\\2019Y07M18D19H\\ (@13)\n"
             u"and 4 more"},
    };
    for (const auto& c : cases) {
        // Unlike a question, this text ends with its last line: a line break after it would fail
        // the comparison.
        EXPECT_EQ(ToUtf8(UnreadFoldersText(Unread(c.unread))), ToUtf8(Expected(c.text))) << c.unread << " unread";
    }
}

} // namespace
} // namespace orvalen

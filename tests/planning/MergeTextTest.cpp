#include "MergeText.h"
#include "MergePlan.h"
#include "Utf.h"

#include <gtest/gtest.h>

namespace orvalen {
namespace {

const std::u16string kCafe = u"D:\\Cams\\Caf\u00E9 \u00FC\\2019Y07M18D08H\\39M00S.mp4";
const std::u16string kCyrillic = u"D:\\Cams\\\u041A\u0430\u043C\\2019Y07M18D08H\\39M00S.mp4";

TEST(MergeText, ConcatListsAreUtf8WithoutByteOrderMark) {
    EXPECT_EQ(EncodeConcatList({ConcatEntry(kCafe), ConcatEntry(kCyrillic)}),
              "file 'D:\\Cams\\Caf\xC3\xA9 \xC3\xBC\\2019Y07M18D08H\\39M00S.mp4'\r\n"
              "file 'D:\\Cams\\\xD0\x9A\xD0\xB0\xD0\xBC\\2019Y07M18D08H\\39M00S.mp4'\r\n");
    EXPECT_EQ(EncodeConcatList({}), "");
}

// cmd expands %NAME% anywhere in a line, quotes or not, so each folder and
// the group name write every percent sign twice.
TEST(MergeText, ScriptLinesDoubleThePercentSignsOfEachFolderAndName) {
    struct Case {
        const char16_t* cur_dir;
        const char16_t* tmp_dir;
        const char16_t* group;
        const char16_t* target;
        const char* command;
        const char* cleanup;
    };
    const Case cases[] = {
        {u"C:\\Tools", u"C:\\Temp", u"Porch", u"D:\\Out",
         R"("C:\Tools\ffmpeg.exe" -f concat -safe 0 -i "C:\Temp\qv_Porch.txt" -c copy "D:\Out\Porch.mp4" || pause)",
         R"(del "C:\Temp\qv_*.txt")"},
        // The start folder, where ffmpeg.exe is.
        {u"C:\\Tools 100%", u"C:\\Temp", u"Porch", u"D:\\Out",
         R"("C:\Tools 100%%\ffmpeg.exe" -f concat -safe 0 -i "C:\Temp\qv_Porch.txt" -c copy "D:\Out\Porch.mp4" || pause)",
         R"(del "C:\Temp\qv_*.txt")"},
        // TEMP, in the command and in the clean-up line.
        {u"C:\\Tools", u"C:\\%USERNAME%\\Temp", u"Porch", u"D:\\Out",
         R"("C:\Tools\ffmpeg.exe" -f concat -safe 0 -i "C:\%%USERNAME%%\Temp\qv_Porch.txt" -c copy "D:\Out\Porch.mp4" || pause)",
         R"(del "C:\%%USERNAME%%\Temp\qv_*.txt")"},
        {u"C:\\Tools", u"C:\\Temp", u"%Porch%", u"D:\\Out",
         R"("C:\Tools\ffmpeg.exe" -f concat -safe 0 -i "C:\Temp\qv_%%Porch%%.txt" -c copy "D:\Out\%%Porch%%.mp4" || pause)",
         R"(del "C:\Temp\qv_*.txt")"},
        {u"C:\\Tools", u"C:\\Temp", u"Porch", u"D:\\Out 100%",
         R"("C:\Tools\ffmpeg.exe" -f concat -safe 0 -i "C:\Temp\qv_Porch.txt" -c copy "D:\Out 100%%\Porch.mp4" || pause)",
         R"(del "C:\Temp\qv_*.txt")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ToUtf8(GroupCommand(c.cur_dir, c.tmp_dir, c.group, c.target)), c.command);
        EXPECT_EQ(ToUtf8(CleanupLine(c.tmp_dir)), c.cleanup);
    }
}

// A group whose sound is converted runs the same command but for the codecs:
// the pictures are still copied, the sound becomes AAC at the rate asked
// for, with the encoder's fast coder, and its gaps between clips are
// filled. The folders and names are written the same way.
TEST(MergeText, AConvertedGroupDiffersFromACopiedOneOnlyInItsCodecs) {
    const std::u16string_view kConvert =
        u"-c:v copy -c:a aac -aac_coder fast -b:a 32k -af aresample=async=1:min_hard_comp=0.01";
    EXPECT_EQ(ToUtf8(GroupCommand(u"C:\\Tools", u"C:\\Temp", u"Porch", u"D:\\Out", GroupSound::ConvertToAac(32))),
              R"("C:\Tools\ffmpeg.exe" -f concat -safe 0 -i "C:\Temp\qv_Porch.txt" -c:v copy -c:a aac )"
              R"(-aac_coder fast -b:a 32k -af aresample=async=1:min_hard_comp=0.01 "D:\Out\Porch.mp4" || pause)");
    EXPECT_EQ(ToUtf8(GroupArguments(u"l.txt", GroupSound::ConvertToAac(128)).at(13)), "128k");
    const struct {
        const char16_t* cur_dir;
        const char16_t* tmp_dir;
        const char16_t* group;
        const char16_t* target;
    } cases[] = {
        {u"C:\\Tools 100%", u"C:\\%USERNAME%\\Temp", u"%Porch% -c copy", u"D:\\Out -c copy 100%"},
        {u"C:\\Caf\u00E9", u"C:\\Temp", u"Kid's cam_2019_07_18_175800", u"D:\\\u041A\u0430\u043C"},
    };
    for (const auto& c : cases) {
        std::u16string expected = GroupCommand(c.cur_dir, c.tmp_dir, c.group, c.target);
        // The codecs follow the list's closing quote.
        const std::size_t codecs = expected.find(u".txt\" -c copy \"") + 6;
        expected.replace(codecs, 7, kConvert);
        EXPECT_EQ(GroupCommand(c.cur_dir, c.tmp_dir, c.group, c.target, GroupSound::ConvertToAac(32)), expected)
            << ToUtf8(expected);
        EXPECT_EQ(GroupCommand(c.cur_dir, c.tmp_dir, c.group, c.target, GroupSound::Copy()),
                  GroupCommand(c.cur_dir, c.tmp_dir, c.group, c.target));
    }
}

// Apostrophes at either end, side by side and far into a long path; every
// UTF-8 length, surrogate pairs and surrogates without their partner; alone
// and one after the other in a group's list.
TEST(MergeText, ConcatEntriesAndListsSpellEveryCharacter) {
    const std::u16string kLong = u"D:\\Cameras at the back of the house\\Garden\\";
    const std::string kLongUtf8 = "D:\\Cameras at the back of the house\\Garden\\";
    struct Case {
        std::u16string path;
        std::string line;
    };
    const Case cases[] = {
        {u"'D:\\a'", "file ''\\''D:\\a'\\'''"},
        {u"D:\\Kid''s", "file 'D:\\Kid'\\'''\\''s'"},
        {kLong + u"Kid's", "file '" + kLongUtf8 + "Kid'\\''s'"},
        {kLong + u"\u00E9 \u20AC \U0001F600", "file '" + kLongUtf8 + "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80'"},
        {kLong + u"\xD83D", "file '" + kLongUtf8 + "\xEF\xBF\xBD'"},
        {u"\xD83Dx\xDE00y\xDE00\xD83D", "file '\xEF\xBF\xBDx\xEF\xBF\xBDy\xEF\xBF\xBD\xEF\xBF\xBD'"},
    };
    ConcatList list;
    std::string lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(EncodeConcatList({ConcatEntry(c.path)}), c.line + "\r\n");
        list.Add(c.path);
        lines += c.line + "\r\n";
        EXPECT_EQ(list.Bytes(), lines);
    }
}

TEST(MergeText, AnAsciiScriptIsWrittenAsItReads) {
    EXPECT_EQ(EncodeMergeScript({u"\"C:\\x\\ffmpeg.exe\" -i a", u"del \"C:\\T\\qv_*.txt\""}, CodePage(437)),
              "\"C:\\x\\ffmpeg.exe\" -i a\r\ndel \"C:\\T\\qv_*.txt\"\r\n");
}

// cmd reads batch files in the console's (OEM) code page: 437 on US
// systems, and Wine's under C.UTF-8.
const CodePage kUs{437};

TEST(MergeText, ScriptsUseTheConsoleCodePageWhenItHoldsEveryCharacter) {
    EXPECT_EQ(EncodeMergeScript({u"del \"C:\\Caf\u00E9 \u00FC\\qv_*.txt\""}, kUs),
              "del \"C:\\Caf\x82 \x81\\qv_*.txt\"\r\n");
    EXPECT_EQ(EncodeMergeScript({u"rem \u00E9", u"rem \u00FC"}, kUs), "rem \x82\r\nrem \x81\r\n");
}

TEST(MergeText, ScriptsFallBackToUtf8WithChcpWithoutBestFitSubstitutes) {
    // Cyrillic is not in 437; "ā" would best-fit to "a" and so must not pass.
    EXPECT_EQ(EncodeMergeScript({u"del \"C:\\\u041A\u0430\u043C \u00E9\\qv_*.txt\""}, kUs),
              "@chcp 65001 >nul\r\ndel \"C:\\\xD0\x9A\xD0\xB0\xD0\xBC \xC3\xA9\\qv_*.txt\"\r\n");
    EXPECT_EQ(EncodeMergeScript({u"del \"C:\\\u0101\\qv_*.txt\""}, kUs),
              "@chcp 65001 >nul\r\ndel \"C:\\\xC4\x81\\qv_*.txt\"\r\n");
    // One line without a counterpart turns the whole script to UTF-8.
    EXPECT_EQ(EncodeMergeScript({u"rem \u00E9", u"rem \u041A", u"rem \u00FC"}, kUs),
              "@chcp 65001 >nul\r\nrem \xC3\xA9\r\nrem \xD0\x9A\r\nrem \xC3\xBC\r\n");
}

TEST(MergeText, ScriptsAreUtf8WithoutChcpWhenTheConsoleReadsUtf8) {
    EXPECT_EQ(EncodeMergeScript({u"del \"C:\\\u041A\u0430\u043C \u00E9\\qv_*.txt\""}, kUtf8CodePage),
              "del \"C:\\\xD0\x9A\xD0\xB0\xD0\xBC \xC3\xA9\\qv_*.txt\"\r\n");
}

TEST(MergeText, ListNamesKeepCharactersOutsideEveryCodePage) {
    const std::vector<PlanItem> items{{kCyrillic}};
    const MergePlan plan = PlanMerge({items, u"+9", u"D:\\Videos", u"C:\\Temp", u"C:\\Tools", kUs, {u"/", u":", u"."}});
    ASSERT_EQ(plan.lists.size(), 1u);
    EXPECT_EQ(plan.lists[0].path, u"C:\\Temp\\qv_\u041A\u0430\u043C_2019_07_18_173900.txt");
    EXPECT_EQ(ListBytes(items, plan.lists[0]),
              "file 'D:\\Cams\\\xD0\x9A\xD0\xB0\xD0\xBC\\2019Y07M18D08H\\39M00S.mp4'\r\n");
}

} // namespace
} // namespace orvalen

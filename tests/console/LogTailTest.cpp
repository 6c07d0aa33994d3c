#include "LogTail.h"

#include "Utf.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace orvalen {
namespace {

TEST(LogTail, TheLastLineIsTheOneAfterTheLastLineEnd) {
    const struct {
        const char* tail;
        const char16_t* line;
    } cases[] = {
        {"", u""},
        {"\r\n\n", u""},
        {"one line", u"one line"},
        {"first\nlast\n", u"last"},
        {"first\r\nlast\r\n", u"last"},
        // The progress line rewritten in place with CR, then the reason.
        {"frame=  10\rframe=  20\rConversion failed!\n", u"Conversion failed!"},
        {"a\n\xd0\x9f\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0: No such file\n",
         u"\u041f\u0430\u043f\u043a\u0430: No such file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastLineIn(c.tail), c.line) << c.tail;
}

// ffmpeg's log where a write of the video failed for a full drive: the
// system's words, wherever in the end of the log they stand, and not the
// lines after them; any other failure keeps its last line.
TEST(LogTail, AFullDriveIsSaidInTheSystemsWords) {
    const std::string full = std::strerror(ENOSPC);
    const std::u16string fullText = FromUtf8(full);
    const struct {
        std::string tail;
        std::u16string failure;
    } cases[] = {
        // At the header: ffmpeg's last line is another message's repeat.
        {"Could not write header for output file #0 (incorrect codec parameters ?): " + full +
             "\nError initializing output stream 0:1 -- \nStream mapping:\n  Stream #0:0 -> #0:0 (copy)\n"
             "    Last message repeated 1 times\n",
         fullText},
        // Part-way: the progress line, the failed write in it, and more.
        {"frame=    0 fps=0.0 q=-1.0 size=       0kB    av_interleaved_write_frame(): " + full +
             "\nError writing trailer of out.mp4: " + full + "\nframe=   27 Lsize=    2816kB\rError closing file: " +
             full + "\nConversion failed!\n",
         fullText},
        {"x.mp4: Invalid data found when processing input\nConversion failed!\n", u"Conversion failed!"},
        {"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailureIn(c.tail), c.failure) << c.tail;
}

} // namespace
} // namespace orvalen

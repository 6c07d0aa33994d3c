#include "LogTail.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace orvalen

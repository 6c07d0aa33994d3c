// The path of the running test program. CTest runs this test a second time
// from a copy of the program in a folder whose path is longer than MAX_PATH.
#include "ExecutablePath.h"
#include "TestFiles.h"
#include "rsFileVersion.h"

#include <gtest/gtest.h>

#include <string>

namespace orvalen {
namespace {

TEST(ExecutablePath, NamesTheRunningProgramInFull) {
    const std::u16string path = ExecutablePath();
    const std::u16string name = std::u16string(u"\\") + kTestProgramName;
    ASSERT_GT(path.size(), name.size());
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
    EXPECT_EQ(path.find(u'/'), std::u16string::npos);
    EXPECT_EQ(path.find(u'\0'), std::u16string::npos);
    // Only the whole path names the file that carries the program's version.
    TrsFileVersion reader;
    EXPECT_TRUE(reader.GetFileVersion(path));
    EXPECT_EQ(reader.Version(), u"1.0.0");
}

} // namespace
} // namespace orvalen

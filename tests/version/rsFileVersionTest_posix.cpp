// The native reader knows only the running executable's own numbers.
#include "ExecutablePath.h"
#include "HostPath_posix.h"
#include "VersionProbe.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvalen {
namespace {

// Gives each test an empty folder named after it and removes it afterwards. The tests fill it with
// links to the running program or with a copy of it, to tell another name for the same file from
// another file with the same bytes.
class NativeReader : public testing::Test {
protected:
    void SetUp() override {
        // Beside the test program, so that a hard link to it is possible.
        folder_ = std::filesystem::path(ToHostPath(ExecutablePath())).parent_path() /
                  ("orvalen-version-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
};

TEST_F(NativeReader, KnowsTheRunningExecutableByAnyPathToIt) {
    const std::filesystem::path self = ToHostPath(ExecutablePath());
    std::filesystem::create_symlink(self, folder_ / "link");
    std::filesystem::create_hard_link(self, folder_ / "hard link");
    // The last path leaves the folder through ".." and enters it again before following the link,
    // so comparing path texts would not be enough to recognise the program.
    for (const std::filesystem::path& path :
         {folder_ / "link", folder_ / "hard link", folder_ / ".." / folder_.filename() / "link"}) {
        SCOPED_TRACE(path.string());
        TrsFileVersion reader;
        EXPECT_TRUE(reader.GetFileVersion(CorePath(path)));
        EXPECT_EQ(reader.Version(), u"1.0.0");
    }
}

TEST_F(NativeReader, FindsNoVersionInACopyOfTheExecutable) {
    // The bytes are the same but the file is a different one, so the read must fail and leave the
    // defaults, although the links above succeed.
    std::filesystem::copy_file(ToHostPath(ExecutablePath()), folder_ / "copy");
    TrsFileVersion reader;
    EXPECT_FALSE(reader.GetFileVersion(CorePath(folder_ / "copy")));
    ExpectDefaults(reader);
}

} // namespace
} // namespace orvalen

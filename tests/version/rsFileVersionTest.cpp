// The reader on the running test program and on files that carry no version,
// on every host. The test program carries the program's own version: on
// Windows it links the executable's resources, natively the numbers are
// built in.
#include "rsFileVersion.h"
#include "ExecutablePath.h"
#include "ProgramVersion.h"
#include "Utf.h"
#include "VersionProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvalen {
namespace {

// A reader that has read nothing must already hold the empty text and four zeros, the same state
// that the failed reads below have to bring back.
TEST(TrsFileVersion, StartsWithTheDefaults) { ExpectDefaults(TrsFileVersion()); }

TEST(TrsFileVersion, RunningProgramReadsAsVersionOneZeroZero) {
    TrsFileVersion reader;
    ASSERT_TRUE(reader.GetFileVersion(ExecutablePath()));
    EXPECT_EQ(reader.Version(), u"1.0.0");
    EXPECT_EQ(reader.Major(), 1);
    EXPECT_EQ(reader.Minor(), 0);
    EXPECT_EQ(reader.Release(), 0);
    EXPECT_EQ(reader.Build(), 0);
    // The same single definition feeds both the resource and the built-in numbers.
    EXPECT_EQ(reader.Major(), kProgramVersionMajor);
    EXPECT_EQ(reader.Minor(), kProgramVersionMinor);
    EXPECT_EQ(reader.Release(), kProgramVersionRelease);
    EXPECT_EQ(reader.Build(), kProgramVersionBuild);
}

// One reader serves all three rounds, so a version text that was appended instead of replaced
// would show in the second round as "1.0.01.0.0".
TEST(TrsFileVersion, ReadsAFileAfreshEachTime) {
    TrsFileVersion reader;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(reader.GetFileVersion(ExecutablePath()));
        EXPECT_EQ(reader.Version(), u"1.0.0");
    }
}

class FilesWithoutVersion : public testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("orvalen-version-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier run left behind if it ended before TearDown; a folder that does
        // not exist is no error here.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before a test opens it.
        std::ofstream(folder_ / "notes.txt") << "no version here\r\n";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::u16string TextFile() const { return CorePath(folder_ / "notes.txt"); }
    std::u16string MissingFile() const { return CorePath(folder_ / "missing.exe"); }
    std::u16string MissingFolder() const { return CorePath(folder_ / "no such folder" / "missing.exe"); }

    std::filesystem::path folder_;
};

TEST_F(FilesWithoutVersion, GiveFalseAndTheDefaultsAlsoAfterASuccessfulRead) {
    // Four ways to have no version: a file without one, a missing file in an existing folder, a
    // missing folder, and an empty path.
    for (const std::u16string& file : {TextFile(), MissingFile(), MissingFolder(), std::u16string()}) {
        SCOPED_TRACE("file: " + ToUtf8(file));
        TrsFileVersion fresh;
        EXPECT_FALSE(fresh.GetFileVersion(file));
        ExpectDefaults(fresh);

        // The fresh reader would pass even if a failed read changed nothing. This one holds 1.0.0
        // first, so the defaults can only come from the failed read clearing it.
        TrsFileVersion used;
        ASSERT_TRUE(used.GetFileVersion(ExecutablePath()));
        EXPECT_FALSE(used.GetFileVersion(file));
        ExpectDefaults(used);
    }
}

TEST_F(FilesWithoutVersion, ReadVersionInfoLeavesEveryPlaceUntouched) {
    // With false expected, the numbers are not compared, so the empty array is enough: all 16
    // calls must leave 0xBEEF in all four places.
    ExpectEveryChoiceOfPlaces(TextFile(), false, {});
    ExpectEveryChoiceOfPlaces(MissingFile(), false, {});
}

TEST(TrsFileVersion, ReadVersionInfoFillsOnlyThePlacesGiven) {
    // For example, with bits 0 and 2 set (given = 5), the first and third places get 1 and 0 while
    // the other two keep 0xBEEF. The marker is not zero, so a zero that was written differs from a
    // place left alone.
    ExpectEveryChoiceOfPlaces(
        ExecutablePath(), true,
        {kProgramVersionMajor, kProgramVersionMinor, kProgramVersionRelease, kProgramVersionBuild});
}

} // namespace
} // namespace orvalen

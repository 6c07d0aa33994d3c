// The reader on real Windows files: resource-only DLLs built for the tests,
// the stand-in program and, once it is built, Orvalen.exe itself.
#include "TestFiles.h"
#include "TestFolder_win.h"
#include "Utf.h"
#include "VersionProbe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace orvalen {
namespace {

// What one file must give: `read` is the result of GetFileVersion, the rest is the reader's state
// afterwards. Where `read` is false, the other fields are the defaults.
struct FileCase {
    const char16_t* file;
    bool read;
    const char16_t* version;
    std::int32_t major, minor, release, build;
};

// The version text leaves out the fourth number: 2, 10, 3, 4 reads as "2.10.3". 65535 is the
// largest 16-bit value and would turn into -1 if it passed through a signed one. The all-zero file
// has the same numbers as a failed read, so only the result and the text "0.0.0" tell them apart.
const FileCase kFileCases[] = {
    {u"version_2_10_3_4.dll", true, u"2.10.3", 2, 10, 3, 4},
    {u"version_65535.dll", true, u"65535.65535.65535", 65535, 65535, 65535, 65535},
    {u"version_0_0_0_0.dll", true, u"0.0.0", 0, 0, 0, 0},
    {kStandInName, true, u"1.0.0", 1, 0, 0, 0},
    {u"no_version.dll", false, u"", 0, 0, 0, 0},
};

void ExpectCase(const TrsFileVersion& reader, const FileCase& c) {
    EXPECT_EQ(reader.Version(), c.version);
    EXPECT_EQ(reader.Major(), c.major);
    EXPECT_EQ(reader.Minor(), c.minor);
    EXPECT_EQ(reader.Release(), c.release);
    EXPECT_EQ(reader.Build(), c.build);
}

TEST(FileVersionOnWindows, ReadsEachTestFile) {
    for (const FileCase& c : kFileCases) {
        SCOPED_TRACE(ToUtf8(c.file));
        TrsFileVersion reader;
        EXPECT_EQ(reader.GetFileVersion(TestFolder() + c.file), c.read);
        ExpectCase(reader, c);
    }
}

// One reader through every file in turn, each file twice: each read replaces
// the whole state, a failed one included.
TEST(FileVersionOnWindows, EachReadReplacesTheLastOne) {
    // The second round adds the step from the failed read of no_version.dll back to a file with a
    // version, which a single round would not reach because that file comes last.
    TrsFileVersion reader;
    for (int round = 0; round < 2; ++round) {
        for (const FileCase& c : kFileCases) {
            SCOPED_TRACE(ToUtf8(c.file));
            EXPECT_EQ(reader.GetFileVersion(TestFolder() + c.file), c.read);
            ExpectCase(reader, c);
        }
    }
}

TEST(FileVersionOnWindows, ReadVersionInfoFillsOnlyThePlacesGiven) {
    // Four different numbers reveal places that were swapped; the equal ones in the next call
    // could not, but they need all 16 bits of each place.
    ExpectEveryChoiceOfPlaces(TestFolder() + u"version_2_10_3_4.dll", true, {2, 10, 3, 4});
    ExpectEveryChoiceOfPlaces(TestFolder() + u"version_65535.dll", true, {65535, 65535, 65535, 65535});
    ExpectEveryChoiceOfPlaces(TestFolder() + u"no_version.dll", false, {});
}

TEST(FileVersionOnWindows, TheBuiltProgramReadsAsVersionOneZeroZero) {
    // OrvalenPath is empty when the build has no such program; the test is then skipped, not
    // failed.
    if (OrvalenPath().empty()) GTEST_SKIP() << "Orvalen.exe is not part of this build";
    TrsFileVersion reader;
    ASSERT_TRUE(reader.GetFileVersion(OrvalenPath()));
    EXPECT_EQ(reader.Version(), u"1.0.0");
    EXPECT_EQ(reader.Major(), 1);
    EXPECT_EQ(reader.Minor(), 0);
    EXPECT_EQ(reader.Release(), 0);
    EXPECT_EQ(reader.Build(), 0);
}

} // namespace
} // namespace orvalen

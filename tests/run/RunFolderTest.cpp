#include "RunFolder.h"

#include "AppError.h"
#include "ErrorTexts.h"
#include "MergePlan.h"
#include "RunExecutor.h"
#include "ScratchFolder.h"
#include "SystemCodeText.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace orvalen {
namespace {

using testing_support::ScratchFolder;
namespace fs = std::filesystem;

const LocalTime kNow{2019, 7, 18, 17, 39, 0};

TEST(RunFolderName, IsTheLocalTimeToTheSecond) {
    EXPECT_EQ(RunFolderName(kNow), u"Orvalen_20190718_173900");
    EXPECT_EQ(RunFolderName({987, 1, 2, 3, 4, 5}), u"Orvalen_09870102_030405");
    EXPECT_EQ(RunFolderName({2026, 12, 31, 23, 59, 59}), u"Orvalen_20261231_235959");
}

TEST(RunFolderName, OnlyTheNamesOfRunFoldersMatch) {
    const struct {
        const char16_t* name;
        bool matches;
    } cases[] = {
        {u"Orvalen_20190718_173900", true},
        {u"Orvalen_20190718_173900_2", true},
        {u"Orvalen_20190718_173900_10", true},
        {u"Orvalen_20190718_173900_1", false},
        {u"Orvalen_20190718_173900_02", false},
        {u"Orvalen_20190718_173900_", false},
        {u"Orvalen_20190718_173900_2x", false},
        {u"Orvalen_20190718_173900 (2)", false},
        {u"Orvalen_20190718_17390", false},
        {u"Orvalen_2019071_173900", false},
        {u"Orvalen_20190718-173900", false},
        {u"Orvalen_2019O718_173900", false},
        {u"orvalen_20190718_173900", false},
        {u"xOrvalen_20190718_173900", false},
        {u"Orvalen_", false},
        {u"Orvalen", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsRunFolderName(c.name), c.matches) << ToUtf8(c.name);
    }
}

// TEMP with the folders of earlier runs and things that are not theirs.
class RunFolderTest : public testing::Test {
protected:
    void MakeFile(const std::u16string& relative, const std::string& bytes = "x") {
        fs::create_directories(temp.HostPath(relative).parent_path());
        std::ofstream(temp.HostPath(relative), std::ios::binary) << bytes;
    }

    // Every file and folder below TEMP, with the bytes of the files.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(temp.HostPath())) {
            const std::string name = fs::relative(entry.path(), temp.HostPath()).generic_string();
            entries[name] = entry.is_directory() ? "<folder>" : ReadHost(entry.path());
        }
        return entries;
    }

    static std::string ReadHost(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    ScratchFolder temp;
};

TEST_F(RunFolderTest, RemovesOnlyFinishedRunFoldersAndMakesTheNewOne) {
    MakeFile(u"Orvalen_20190101_000000\\qv_veyo_int.bat");   // finished: goes
    MakeFile(u"Orvalen_20190101_000000_2\\qv_veyo_int.bat"); // finished: goes
    temp.MakeFolder(u"Orvalen_20190101_000001");             // finished, empty: goes
    MakeFile(u"Orvalen_20190101_000002\\qv_veyo_int.bat");   // still running
    MakeFile(u"Orvalen_20190101_000002\\qv_Porch_2019_01_01_090000.txt");
    MakeFile(u"Orvalen_20190101_000003\\QV_PORCH.TXT");          // as del matches it, on every host
    MakeFile(u"Orvalen_20190101_000004\\keep\\qv_veyo_int.bat"); // not made by a run
    MakeFile(u"Orvalen_20190101_000005");                        // a file, not a folder
    temp.MakeFolder(u"Orvalen_20190101_000000_1");               // not a run folder's name
    temp.MakeFolder(u"Orvalen_old");
    MakeFile(u"qv_left_over.txt");
    MakeFile(u"Other\\qv_veyo_int.bat");
    auto before = Snapshot();
    for (const char* gone :
         {"Orvalen_20190101_000000", "Orvalen_20190101_000000/qv_veyo_int.bat", "Orvalen_20190101_000000_2",
          "Orvalen_20190101_000000_2/qv_veyo_int.bat", "Orvalen_20190101_000001"})
        ASSERT_EQ(before.erase(gone), 1u) << gone;
    NewRunFolder runFolder(temp.Path(), kNow);
    runFolder.Keep();

    EXPECT_EQ(runFolder.Path(), temp.Path() + u"\\Orvalen_20190718_173900");
    auto after = Snapshot();
    EXPECT_EQ(after.erase("Orvalen_20190718_173900"), 1u);
    EXPECT_EQ(after, before);
}

#ifndef _WIN32
// Wine makes no links; on Windows a junction is left out by its attribute.
TEST_F(RunFolderTest, ALinkWithARunFolderNameIsNeverFollowed) {
    ScratchFolder elsewhere;
    std::ofstream(elsewhere.HostPath(u"qv_veyo_int.bat")) << "x";
    fs::create_directory_symlink(elsewhere.HostPath(), temp.HostPath(u"Orvalen_20190101_000000"));
    NewRunFolder runFolder(temp.Path(), kNow);
    EXPECT_TRUE(fs::is_symlink(temp.HostPath(u"Orvalen_20190101_000000")));
    EXPECT_TRUE(elsewhere.Exists(u"qv_veyo_int.bat"));
}
#endif

TEST_F(RunFolderTest, ATakenNameGetsTheNextSuffix) {
    MakeFile(u"Orvalen_20190718_173900\\qv_a.txt");
    MakeFile(u"Orvalen_20190718_173900_2\\qv_a.txt");
    MakeFile(u"Orvalen_20190718_173900_3"); // a file takes the name too
    NewRunFolder runFolder(temp.Path(), kNow);
    EXPECT_EQ(runFolder.Path(), temp.Path() + u"\\Orvalen_20190718_173900_4");
    EXPECT_TRUE(fs::is_directory(temp.HostPath(u"Orvalen_20190718_173900_4")));
}

TEST_F(RunFolderTest, AMissingTempIsAnErrorNamingTheRunFolder) {
    try {
        NewRunFolder runFolder(temp.Path() + u"\\missing", kNow);
        FAIL() << "no error";
    } catch (const AppError& error) {
        const std::string message = ToUtf8(ErrorText(error));
        std::string full = temp.HostPath(u"missing\\Orvalen_20190718_173900").string();
#ifdef _WIN32
        std::replace(full.begin(), full.end(), '/', '\\');
#endif
        EXPECT_TRUE(message.starts_with("Cannot create file \"" + full + "\". ")) << message;
        EXPECT_GT(message.size(), full.size() + 22) << "no system text";
    }
    EXPECT_EQ(temp.FileCount(), 0u);
}

const std::vector<std::u16string> kTwoGroups{u"D:\\Cams\\Porch\\2019Y07M18D08H\\39M00S.mp4",
                                             u"D:\\Cams\\Porch\\2019Y07M18D08H\\45M00S.mp4"};

// One Run as the window carries it out, its script handed to `openScript`.
void RunInto(const std::u16string& tmp_dir, const std::vector<std::u16string>& paths, const OpenScript& openScript) {
    NewRunFolder runFolder(tmp_dir, kNow);
    const std::vector<PlanItem> items = IntactItems(paths);
    const MergePlan plan =
        PlanMerge({items, u"+9", u"D:\\Videos", runFolder.Path(), u"C:\\Tools", CodePage(437), {u"/", u":", u"."}});
    CarryOut(plan, items, runFolder, openScript);
}

TEST_F(RunFolderTest, AScriptTheShellRefusedKeepsItsListsAndScript) {
    try {
        RunInto(temp.Path(), kTwoGroups, [&](const std::u16string& script) {
            throw AppError(ErrorKind::CannotStart, script, u"ShellExecuteW", 13);
        });
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(ErrorText(error), u"Cannot start \"" + temp.Path() +
                                        u"\\Orvalen_20190718_173900\\qv_veyo_int.bat\". " + SystemCodeText(13));
    }
    EXPECT_TRUE(temp.Exists(u"Orvalen_20190718_173900\\qv_veyo_int.bat"));
    EXPECT_TRUE(temp.Exists(u"Orvalen_20190718_173900\\qv_Porch_2019_07_18_173900.txt"));
    EXPECT_TRUE(temp.Exists(u"Orvalen_20190718_173900\\qv_Porch_2019_07_18_174500.txt"));
    // Its lists keep it from the next Run's clean-up.
    NewRunFolder next(temp.Path(), kNow);
    EXPECT_TRUE(temp.Exists(u"Orvalen_20190718_173900\\qv_veyo_int.bat"));
}

TEST_F(RunFolderTest, ASecondRunWritesNothingIntoTheFolderOfARunningOne) {
    std::vector<std::u16string> scripts;
    auto run = [&](const std::vector<std::u16string>& items) {
        RunInto(temp.Path(), items, [&](const std::u16string& script) { scripts.push_back(script); });
    };
    run(kTwoGroups);
    const auto first = Snapshot();
    run({u"D:\\Cams\\Yard\\2019Y07M18D08H\\39M00S.mp4"});

    auto after = Snapshot();
    for (const auto& [name, bytes] : first)
        EXPECT_EQ(after[name], bytes) << name;
    EXPECT_EQ(after.size(), first.size() + 3) << "the second folder, its list and its script";
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[1], temp.Path() + u"\\Orvalen_20190718_173900_2\\qv_veyo_int.bat");
    const std::string second = temp.ReadBytes(u"Orvalen_20190718_173900_2\\qv_veyo_int.bat");
    EXPECT_NE(second.find("del \"" + ToUtf8(temp.Path()) + "\\Orvalen_20190718_173900_2\\qv_*.txt\"\r\n"),
              std::string::npos)
        << second;
    EXPECT_EQ(second.find("Orvalen_20190718_173900\\"), std::string::npos) << second;
}

// A Run at work holds its folder from the moment it is made, before it has
// written any list: the clean-up of a Run started meanwhile leaves it alone,
// and the later Run takes the next name.
TEST_F(RunFolderTest, ARunAtWorkKeepsItsEmptyFolderFromAnotherRunsCleanUp) {
    NewRunFolder atWork(temp.Path(), kNow);
    ASSERT_EQ(temp.FileCount(), 1u);

    RemoveFinishedRunFolders(temp.Path());
    EXPECT_TRUE(fs::is_directory(temp.HostPath(u"Orvalen_20190718_173900")));
    NewRunFolder second(temp.Path(), kNow);
    EXPECT_EQ(second.Path(), temp.Path() + u"\\Orvalen_20190718_173900_2");
    EXPECT_TRUE(fs::is_directory(temp.HostPath(u"Orvalen_20190718_173900")));

    // Handed over without lists (a Run over left-out clips only would be
    // one): from then on the folder counts as finished.
    atWork.Keep();
    RemoveFinishedRunFolders(temp.Path());
    EXPECT_FALSE(fs::exists(temp.HostPath(u"Orvalen_20190718_173900")));
    EXPECT_TRUE(fs::is_directory(temp.HostPath(u"Orvalen_20190718_173900_2")));
}

// The console program holds its folder while it runs its lists itself:
// killed, it leaves the folder with its lists and no hold, which a later
// Run removes; a script's folder with its lists stays, as does the folder
// of a program still at work.
TEST_F(RunFolderTest, TheListsOfAProgramThatIsGoneGoWithItsFolder) {
    const std::string list = "qv_Porch_2019_07_18_173900.txt";
    NewRunFolder atWork(temp.Path(), kNow);
    atWork.HoldWhileRunning();
    MakeFile(u"Orvalen_20190718_173900\\" + FromUtf8(list));
    // A killed program's folder is what it was while it ran, no longer held.
    fs::copy(temp.HostPath(u"Orvalen_20190718_173900"), temp.HostPath(u"Orvalen_20190101_000000"));
    MakeFile(u"Orvalen_20190101_000001\\" + FromUtf8(list)); // a script's
    MakeFile(u"Orvalen_20190101_000001\\qv_veyo_int.bat");

    NewRunFolder next(temp.Path(), kNow);
    EXPECT_FALSE(fs::exists(temp.HostPath(u"Orvalen_20190101_000000")));
    EXPECT_TRUE(fs::exists(temp.HostPath(u"Orvalen_20190101_000001\\" + FromUtf8(list))));
    EXPECT_TRUE(fs::exists(temp.HostPath(u"Orvalen_20190718_173900\\" + FromUtf8(list))));
    EXPECT_EQ(next.Path(), temp.Path() + u"\\Orvalen_20190718_173900_2");
}

TEST_F(RunFolderTest, AnEmptyTempIsRefusedBeforeAnythingIsListedOrRemoved) {
    for (const auto& call : {+[] { RemoveFinishedRunFolders(u""); }, +[] { NewRunFolder folder(u"", kNow); }}) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const AppError& error) {
            EXPECT_EQ(ErrorText(error), u"The TEMP environment variable is not set.");
        }
    }
}

} // namespace
} // namespace orvalen

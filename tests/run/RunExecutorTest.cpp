#include "RunExecutor.h"

#include "AppError.h"
#include "Environment.h"
#include "ErrorTexts.h"
#include "RunFolder.h"
#include "ScratchFolder.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace orvalen {
namespace {

using testing_support::ScratchFolder;
namespace fs = std::filesystem;

const std::u16string kCyrillicClip = u"D:\\Cams\\\u041A\u0430\u043C\\2019Y07M18D08H\\39M00S.mp4";
const std::u16string kPorchClip = u"D:\\Cams\\Porch\\2019Y07M18D08H\\39M00S.mp4";

// A plan into `folder` with the clips its lists refer to, which stay in
// place as long as it does.
struct PlannedRun {
    PlannedRun(const std::u16string& folder, std::vector<std::u16string> clips)
        : paths(std::move(clips)), items(IntactItems(paths)),
          plan(PlanMerge({items, u"+9", u"D:\\Videos", folder, u"C:\\Tools", CodePage(437), {u"/", u":", u"."}})) {}
    PlannedRun(const PlannedRun&) = delete;
    PlannedRun& operator=(const PlannedRun&) = delete;

    const std::vector<std::u16string> paths;
    const std::vector<PlanItem> items;
    MergePlan plan;
};

// Every file in the folder by name, as UTF-8, with its bytes.
std::map<std::string, std::string> FilesIn(const ScratchFolder& temp, const std::u16string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(temp.HostPath(folder))) {
        const std::u16string name = entry.path().filename().u16string();
        files[ToUtf8(name)] = temp.ReadBytes(folder + u"\\" + name);
    }
    return files;
}

TEST(RunExecutor, WritesExactlyThePlanThenOpensItsScript) {
    ScratchFolder temp;
    NewRunFolder runFolder(temp.Path(), {2019, 7, 18, 17, 39, 0});
    // Three groups: one under a name outside every code page, and two whose
    // lists are made one after the other, the longer first.
    const std::u16string porch = u"D:\\Cams\\Porch\\2019Y07M18D08H\\";
    const PlannedRun run(runFolder.Path(),
                         {kCyrillicClip, porch + u"45M00S.mp4", porch + u"46M00S.mp4", porch + u"50M00S.mp4"});
    const MergePlan& plan = run.plan;
    ASSERT_EQ(plan.lists.size(), 3u);
    const std::string porchList = "file 'D:\\Cams\\Porch\\2019Y07M18D08H\\";
    const std::map<std::string, std::string> expected{
        {"qv_\xD0\x9A\xD0\xB0\xD0\xBC_2019_07_18_173900.txt",
         "file 'D:\\Cams\\\xD0\x9A\xD0\xB0\xD0\xBC\\2019Y07M18D08H\\39M00S.mp4'\r\n"},
        {"qv_\xD0\x9A\xD0\xB0\xD0\xBC_2019_07_18_174500.txt",
         porchList + "45M00S.mp4'\r\n" + porchList + "46M00S.mp4'\r\n"},
        {"qv_\xD0\x9A\xD0\xB0\xD0\xBC_2019_07_18_175000.txt", porchList + "50M00S.mp4'\r\n"},
        {"qv_veyo_int.bat", plan.script.bytes}};

    std::vector<std::u16string> opened;
    std::map<std::string, std::string> atOpening;
    CarryOut(plan, run.items, runFolder, [&](const std::u16string& script) {
        opened.push_back(script);
        atOpening = FilesIn(temp, u"Orvalen_20190718_173900");
    });
    EXPECT_EQ(atOpening, expected);
    EXPECT_EQ(opened, std::vector<std::u16string>{plan.script.path});
}

TEST(RunExecutor, AFailedWriteLeavesNoRunFolderAndOpensNothing) {
    ScratchFolder temp;
    bool opened = false;
    try {
        NewRunFolder runFolder(temp.Path(), {2019, 7, 18, 17, 39, 0});
        PlannedRun run(runFolder.Path(), {kPorchClip});
        // The list is written, the script cannot be.
        run.plan.script.path = runFolder.Path() + u"\\missing\\qv_veyo_int.bat";
        CarryOut(run.plan, run.items, runFolder, [&](const std::u16string&) { opened = true; });
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_TRUE(ErrorText(error).starts_with(u"Cannot create file \"")) << ToUtf8(ErrorText(error));
    }
    EXPECT_FALSE(opened);
    EXPECT_EQ(temp.FileCount(), 0u);
}

#ifdef _WIN32
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }
// The system's wording, which Wine words its own way, less the closing
// full stop that the error display adds back.
const std::string kMissingFolderText = UnderWine() ? "Path not found" : "The system cannot find the path specified";
const std::string kFolderInTheWayText = UnderWine() ? "Access denied" : "Access is denied";
#else
const std::string kMissingFolderText = "No such file or directory";
const std::string kFolderInTheWayText = "Is a directory";
#endif

std::string FullPath(const fs::path& path) {
    std::string text = ToUtf8(path.u16string());
#ifdef _WIN32
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
#endif
    return text;
}

// The message of WritePlan's error, or "" when it writes.
std::string WriteError(const PlannedRun& run) {
    try {
        WritePlan(run.plan, run.items);
        return "";
    } catch (const AppError& error) {
        return ToUtf8(ErrorText(error));
    }
}

TEST(RunExecutor, AListThatCannotBeCreatedNamesItsFullPathAndTheSystemText) {
    ScratchFolder temp;
    EXPECT_EQ(WriteError(PlannedRun(temp.Path() + u"\\missing", {kPorchClip})),
              "Cannot create file \"" + FullPath(temp.HostPath(u"missing\\qv_Porch_2019_07_18_173900.txt")) + "\". " +
                  kMissingFolderText);
}

TEST(RunExecutor, AScriptThatCannotBeCreatedLeavesTheLists) {
    ScratchFolder temp;
    temp.MakeFolder(u"qv_veyo_int.bat");
    EXPECT_EQ(WriteError(PlannedRun(temp.Path(), {kPorchClip})),
              "Cannot create file \"" + FullPath(temp.HostPath(u"qv_veyo_int.bat")) + "\". " + kFolderInTheWayText);
    EXPECT_TRUE(temp.Exists(u"qv_Porch_2019_07_18_173900.txt"));
}

TEST(RunExecutor, AWriteThatCannotCompleteIsAStreamWriteError) {
    // The list's name is a link to a device that is always full. Under Wine
    // the link is made on the host side, and the folder is named by
    // ORVALEN_FULL_DEVICE_DIR.
    ScratchFolder temp;
    std::u16string folder = temp.Path();
#ifdef _WIN32
    folder = GetEnvironmentText(u"ORVALEN_FULL_DEVICE_DIR");
    if (folder.empty()) GTEST_SKIP() << "ORVALEN_FULL_DEVICE_DIR is not set";
#else
    fs::create_symlink("/dev/full", temp.HostPath(u"qv_Porch_2019_07_18_173900.txt"));
#endif
    EXPECT_EQ(WriteError(PlannedRun(folder, {kPorchClip})), "Stream write error");
    // The script the run would have written next, in the host's spelling.
#ifdef _WIN32
    const fs::path script(folder + u"\\qv_veyo_int.bat");
#else
    const fs::path script = temp.HostPath(u"qv_veyo_int.bat");
#endif
    EXPECT_FALSE(fs::exists(script)) << script;
}

} // namespace
} // namespace orvalen

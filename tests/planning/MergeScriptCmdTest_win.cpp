// The merge script as the real command interpreter runs it: the script is
// opened through the shell, cmd decodes it, and the real ffmpeg.exe joins
// real clips, with folder names that need the console code page.
#include "MergeRun.h"
#include "ScratchFolder.h"
#include "Utf.h"

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace orvalen {
namespace {

using testing_support::ScratchFolder;
namespace fs = std::filesystem;

std::wstring Env(const wchar_t* name) {
    wchar_t buffer[4096] = {};
    DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
    return length < 4096 ? std::wstring(buffer, length) : std::wstring();
}

// The names to try, by the code page the interpreter will read them in.
struct NameSet {
    UINT oem_code_page;
    std::u16string fragment;
};

NameSet NamesForThisRun() {
    if (Env(L"ORVALEN_CMD_NAMES") == L"cyrillic") return {866, u"\u041A\u0430\u043C\u0435\u0440\u0430"};
    return {437, u"Caf\u00E9 \u00FC"};
}

TEST(MergeScriptUnderCmd, JoinsClipsInFoldersWithConsoleCodePageNames) {
    const fs::path clips = Env(L"ORVALEN_CMD_CLIPS");
    const fs::path ffmpeg = Env(L"ORVALEN_FFMPEG");
    if (clips.empty() || !fs::exists(ffmpeg)) GTEST_SKIP() << "ORVALEN_CMD_CLIPS or ORVALEN_FFMPEG not set";
    const NameSet names = NamesForThisRun();
    ASSERT_EQ(GetOEMCP(), names.oem_code_page);

    ScratchFolder root;
    const std::u16string& f = names.fragment;
    const std::u16string tools = root.MakeFolder(f + u" tools");
    const std::u16string temp = root.MakeFolder(f + u" temp 100%");
    const std::u16string target = root.MakeFolder(f + u" out");
    const std::u16string camera = f + u" cam's";
    root.MakeFolder(camera + u"\\2019Y07M18D08H");
    fs::copy_file(ffmpeg, root.HostPath(f + u" tools\\ffmpeg.exe"));
    fs::copy_file(clips / "a.mp4", root.HostPath(camera + u"\\2019Y07M18D08H\\39M00S.mp4"));
    fs::copy_file(clips / "b.mp4", root.HostPath(camera + u"\\2019Y07M18D08H\\40M00S.mp4"));

    const std::u16string hour = root.Path() + u"\\" + camera + u"\\2019Y07M18D08H";
    std::vector<std::u16string> items{hour + u"\\39M00S.mp4", hour + u"\\40M00S.mp4"};
    RunMerge({items, u"+9", target, temp, tools}, [](const std::u16string& script) {
        ::ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(script.c_str()), nullptr, nullptr,
                        SW_SHOWNORMAL);
    });

    // Every name is in the console code page, so the script needs no chcp.
    const std::string script = root.ReadBytes(f + u" temp 100%\\qv_veyo_int.bat");
    EXPECT_EQ(script.rfind("@chcp", 0), std::string::npos);

    // The clean-up line runs after ffmpeg has finished.
    const std::u16string group = f + u" cam's_2019_07_18_173900";
    const fs::path list = root.HostPath(f + u" temp 100%\\qv_" + group + u".txt");
    const fs::path video = root.HostPath(f + u" out\\" + group + u".mp4");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (fs::exists(list) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(list)) << "the script did not finish";
    ASSERT_TRUE(fs::exists(video)) << "ffmpeg wrote no video";
    EXPECT_GT(fs::file_size(video), fs::file_size(clips / "a.mp4") + fs::file_size(clips / "b.mp4") / 2);
}

} // namespace
} // namespace orvalen

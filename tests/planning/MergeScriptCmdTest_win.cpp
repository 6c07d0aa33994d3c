// The merge script as the real command interpreter runs it: cmd decodes it,
// and the real ffmpeg.exe joins real clips, with folder names that need the
// console code page; a failing command waits for a key.
#include "ConsoleCodePage.h"
#include "MergePlan.h"
#include "RegionalSettings.h"
#include "RunExecutor.h"
#include "ScratchFolder.h"
#include "Utf.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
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
    UINT oemCodePage;
    std::u16string fragment;
};

NameSet NamesForThisRun() {
    if (Env(L"ORVALEN_CMD_NAMES") == L"cyrillic") return {866, u"\u041A\u0430\u043C\u0435\u0440\u0430"};
    return {437, u"Caf\u00E9 \u00FC"};
}

// A merge script run by cmd with its input from a pipe that the test holds,
// and its output in a file. Closing the pipe ends any pause, so a failed
// test leaves no console waiting for a key.
class ScriptConsole {
public:
    ScriptConsole(const std::u16string& script, const fs::path& log) {
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        HANDLE read = nullptr;
        if (!CreatePipe(&read, &keys_, &inherit, 0)) throw std::runtime_error("no pipe");
        SetHandleInformation(keys_, HANDLE_FLAG_INHERIT, 0);
        HANDLE output = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                    CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = read;
        startup.hStdOutput = output;
        startup.hStdError = output;
        std::wstring command = L"cmd.exe /c \"" + std::wstring(script.begin(), script.end()) + L"\"";
        const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                                            nullptr, &startup, &process_);
        CloseHandle(read);
        CloseHandle(output);
        if (!started) throw std::runtime_error("cmd does not start");
    }
    ScriptConsole(const ScriptConsole&) = delete;
    ScriptConsole& operator=(const ScriptConsole&) = delete;
    ~ScriptConsole() {
        NoMoreKeys();
        if (WaitForSingleObject(process_.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }

    void PressAKey() {
        DWORD written = 0;
        WriteFile(keys_, "x", 1, &written, nullptr);
    }
    // The end of the input: a pause from now on passes at once.
    void NoMoreKeys() {
        if (keys_) CloseHandle(keys_);
        keys_ = nullptr;
    }
    bool Ended(DWORD limit_ms) const { return WaitForSingleObject(process_.hProcess, limit_ms) == WAIT_OBJECT_0; }

private:
    HANDLE keys_ = nullptr;
    PROCESS_INFORMATION process_{};
};

bool WaitFor(const std::function<bool()>& condition) {
    // Only keeps a broken script from hanging the run; no measure of speed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

std::string ReadHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MergeScriptUnderCmd, JoinsClipsInFoldersWithConsoleCodePageNames) {
    const fs::path clips = Env(L"ORVALEN_CMD_CLIPS");
    const fs::path ffmpeg = Env(L"ORVALEN_FFMPEG");
    if (clips.empty() || !fs::exists(ffmpeg)) GTEST_SKIP() << "ORVALEN_CMD_CLIPS or ORVALEN_FFMPEG not set";
    const NameSet names = NamesForThisRun();
    ASSERT_EQ(GetOEMCP(), names.oemCodePage);

    ScratchFolder root;
    const std::u16string& f = names.fragment;
    // ffmpeg.exe sits in the folder that was current at start, whose percent
    // sign cmd must read as a plain character.
    const std::u16string tools = root.MakeFolder(f + u" tools 100%");
    const std::u16string temp = root.MakeFolder(f + u" temp 100%");
    const std::u16string target = root.MakeFolder(f + u" out");
    const std::u16string camera = f + u" cam's";
    root.MakeFolder(camera + u"\\2019Y07M18D08H");
    fs::copy_file(ffmpeg, root.HostPath(f + u" tools 100%\\ffmpeg.exe"));
    fs::copy_file(clips / "a.mp4", root.HostPath(camera + u"\\2019Y07M18D08H\\39M00S.mp4"));
    fs::copy_file(clips / "b.mp4", root.HostPath(camera + u"\\2019Y07M18D08H\\40M00S.mp4"));

    const std::u16string hour = root.Path() + u"\\" + camera + u"\\2019Y07M18D08H";
    std::vector<std::u16string> items{hour + u"\\39M00S.mp4", hour + u"\\40M00S.mp4"};
    // Planned as the window plans, with the console's code page and the
    // user's separators.
    const std::vector<PlanItem> planItems = IntactItems(items);
    const MergePlan plan =
        PlanMerge({planItems, u"+9", target, temp, tools, ConsoleCodePage(), UserDateTimeSeparators()});
    WritePlan(plan, planItems);
    const std::u16string scriptPath = plan.script.path;
    // Wine's cmd pauses after every command that ends in "|| pause", also a
    // successful one; without keys the pause passes at once.
    ScriptConsole console(scriptPath, root.HostPath(u"console.txt"));
    console.NoMoreKeys();

    // Every name is in the console code page, so the script needs no chcp.
    const std::string script = root.ReadBytes(f + u" temp 100%\\qv_veyo_int.bat");
    EXPECT_EQ(script.rfind("@chcp", 0), std::string::npos);

    // The clean-up line runs after ffmpeg has finished.
    const std::u16string group = f + u" cam's_2019_07_18_173900";
    const fs::path list = root.HostPath(f + u" temp 100%\\qv_" + group + u".txt");
    const fs::path video = root.HostPath(f + u" out\\" + group + u".mp4");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (fs::exists(list) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(list)) << "the script did not finish";
    ASSERT_TRUE(fs::exists(video)) << "ffmpeg wrote no video";
    EXPECT_GT(fs::file_size(video), fs::file_size(clips / "a.mp4") + fs::file_size(clips / "b.mp4") / 2);
}

TEST(MergeScriptUnderCmd, AFailedCommandWaitsForAKeyThenTheNextGroupAndTheCleanUpRun) {
    const fs::path clips = Env(L"ORVALEN_CMD_CLIPS");
    const fs::path ffmpeg = Env(L"ORVALEN_FFMPEG");
    if (clips.empty() || !fs::exists(ffmpeg)) GTEST_SKIP() << "ORVALEN_CMD_CLIPS or ORVALEN_FFMPEG not set";
    // The prompt of pause is looked for in English.
    ASSERT_EQ(NamesForThisRun().oemCodePage, 437u) << "runs in the default code pages only";

    ScratchFolder root;
    const std::u16string temp = root.MakeFolder(u"temp");
    const std::u16string target = root.MakeFolder(u"out");
    root.MakeFolder(u"Porch\\2019Y07M18D08H");
    // The first group's only clip is gone by the time the script runs:
    // ffmpeg finds no input and fails.
    fs::copy_file(clips / "b.mp4", root.HostPath(u"Porch\\2019Y07M18D08H\\45M00S.mp4"));
    const std::u16string hour = root.Path() + u"\\Porch\\2019Y07M18D08H";
    std::vector<std::u16string> items{hour + u"\\39M00S.mp4", hour + u"\\45M00S.mp4"};
    const std::vector<PlanItem> planItems = IntactItems(items);
    const MergePlan plan = PlanMerge({planItems, u"+9", target, temp, ffmpeg.parent_path().u16string(),
                                      ConsoleCodePage(), UserDateTimeSeparators()});
    WritePlan(plan, planItems);
    const std::u16string script = plan.script.path;

    const fs::path log = root.HostPath(u"console.txt");
    const fs::path second = root.HostPath(u"out\\Porch_2019_07_18_174500.mp4");
    ScriptConsole console(script, log);
    ASSERT_TRUE(WaitFor([&] { return ReadHost(log).find("Press any key") != std::string::npos; }))
        << "no pause after the failed command:\n"
        << ReadHost(log);
    // Held at the pause: the next group has not started, the lists are there.
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(root.Exists(u"temp\\qv_Porch_2019_07_18_174500.txt"));

    console.PressAKey();
    // Wine's cmd pauses after the successful command too; on Windows it
    // does not, and the end of the input changes nothing there.
    console.NoMoreKeys();
    ASSERT_TRUE(console.Ended(5 * 60 * 1000)) << ReadHost(log);
    EXPECT_TRUE(fs::is_regular_file(second)) << ReadHost(log);
    EXPECT_FALSE(root.Exists(u"temp\\qv_Porch_2019_07_18_173900.txt"));
    EXPECT_FALSE(root.Exists(u"temp\\qv_Porch_2019_07_18_174500.txt"));
}

} // namespace
} // namespace orvalen

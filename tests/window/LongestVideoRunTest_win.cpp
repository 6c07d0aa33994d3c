// The longest video through the real window, in the test's own process:
// chosen with the keyboard (its label's access key, then the arrows), then
// Run by its access key. The script is kept from running, so that its lists
// stay to be read; the target's file system is named by the test, since
// Wine's drives report one of their own.
#include "ErrorDisplay_win.h"
#include "FreeSpace.h"
#include "MainControlIds.h"
#include "MainRtn.h"
#include "RunTexts.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "WideText_win.h"
#include "WindowText_win.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvalen {
namespace {

using testing_support::ScratchFolder;
namespace fs = std::filesystem;

// An MP4 box with a 32-bit size.
std::string Box(const char* type, const std::string& contents) {
    const std::size_t size = 8 + contents.size();
    std::string box{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                    static_cast<char>(size)};
    return box + type + contents;
}

// The smallest file the check finds intact: a "moov" box with one video
// track that has a sample description.
std::string IntactClipBytes() {
    const std::string descriptions = Box("stsd", std::string(7, '\0') + '\1' + Box("avc1", std::string(28, '\0')));
    const std::string handler = Box("hdlr", std::string(8, '\0') + "vide");
    return Box("moov", Box("trak", Box("mdia", handler + Box("minf", Box("stbl", descriptions)))));
}

// An intact clip of `size` bytes whose data the disk does not hold: its
// "mdat" box is a hole in a sparse file.
void WriteClip(const fs::path& path, std::uint32_t size = 0) {
    fs::create_directories(path.parent_path());
    std::string bytes = IntactClipBytes();
    if (size != 0) {
        const std::uint32_t data = size - static_cast<std::uint32_t>(bytes.size());
        bytes += std::string{static_cast<char>(data >> 24), static_cast<char>(data >> 16), static_cast<char>(data >> 8),
                             static_cast<char>(data)} +
                 "mdat";
    }
    std::ofstream(path, std::ios::binary) << bytes;
    if (size != 0) fs::resize_file(path, size);
}

// "Porch\2019Y07M18D08H\39M00S.mp4" for 08:39 on 18 July 2019.
std::u16string ClipName(int hour, int minute) {
    char name[48];
    std::snprintf(name, sizeof name, "Porch\\2019Y07M18D%02dH\\%02dM00S.mp4", hour, minute);
    return Ascii(name);
}

// Presses a key with the modifier keys held down, as a user would.
void PressKey(WORD key, std::vector<WORD> modifiers = {}) {
    std::vector<INPUT> inputs;
    const auto add = [&](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    for (WORD modifier : modifiers)
        add(modifier, false);
    add(key, false);
    add(key, true);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        add(*it, true);
    if (::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size())
        throw std::runtime_error("the system did not take the key events");
}

// TEMP, where Run makes its folder, set for one test.
class ScopedTemp {
public:
    explicit ScopedTemp(const std::u16string& folder) {
        wchar_t previous[MAX_PATH] = {};
        const DWORD length = ::GetEnvironmentVariableW(L"TEMP", previous, MAX_PATH);
        previous_ = length > 0 && length < MAX_PATH ? std::wstring(previous, length) : std::wstring();
        ::SetEnvironmentVariableW(L"TEMP", AsWide(folder));
    }
    ScopedTemp(const ScopedTemp&) = delete;
    ScopedTemp& operator=(const ScopedTemp&) = delete;
    ~ScopedTemp() { ::SetEnvironmentVariableW(L"TEMP", previous_.empty() ? nullptr : previous_.c_str()); }

private:
    std::wstring previous_;
};

// The window with the clips of `scratch`'s Porch folder listed, the target
// scratch\Videos and a start folder that holds an ffmpeg.exe; the target's
// file system named by the test, and the script recorded instead of run.
class LongestVideoWindow {
public:
    LongestVideoWindow(const ScratchFolder& scratch, std::u16string fileSystem) {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
        ::InitCommonControlsEx(&controls);
        MainFrm = &form_;
        form_.Create();
        form_.UseFileSystemReader([fileSystem](const std::u16string&) { return fileSystem; });
        form_.UseScriptStarter([this](HWND, const std::u16string& script) { started_.push_back(script); });
        form_.m_CurDir = scratch.MakeFolder(u"Tools");
        std::ofstream(scratch.HostPath(u"Tools\\ffmpeg.exe"), std::ios::binary) << "x";
        SetText(form_.eTargetDirectory, scratch.MakeFolder(u"Videos"));
        form_.Show();
        ::SetForegroundWindow(form_.Handle());
        form_.CollectClips({scratch.Path() + u"\\Porch", true});
    }
    LongestVideoWindow(const LongestVideoWindow&) = delete;
    LongestVideoWindow& operator=(const LongestVideoWindow&) = delete;
    ~LongestVideoWindow() {
        if (form_.Handle()) ::DestroyWindow(form_.Handle());
        MainFrm = nullptr;
        // The window's end posts WM_QUIT to this thread; left in the queue it
        // would end the next test's message loop or message box at once.
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    TMainFrm& Form() { return form_; }
    const std::vector<std::u16string>& Started() const { return started_; }

    // Runs the window's message loop, with its own keyboard handling, until
    // `done` holds; the limit only keeps a broken program from hanging the
    // test.
    template <class Condition> bool PumpUntil(Condition done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) continue;
                if (form_.PreTranslateMessage(msg)) continue;
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            ::Sleep(5);
        }
        return true;
    }

    bool Listed(std::size_t count) {
        return PumpUntil([&] {
            return static_cast<std::size_t>(::SendMessageW(form_.listSourceFiles, LB_GETCOUNT, 0, 0)) == count &&
                   ::IsWindowEnabled(form_.Button3);
        });
    }

    // Alt+L, then Down until `choice` is selected.
    bool ChooseLongestVideo(const std::u16string& choice) {
        PressKey('L', {VK_MENU});
        if (!PumpUntil([&] { return ::GetFocus() == form_.longestVideo; })) return false;
        for (int presses = 0; SelectedComboText(form_.longestVideo) != choice; ++presses) {
            if (presses == 4) return false;
            const std::u16string before = SelectedComboText(form_.longestVideo);
            PressKey(VK_DOWN);
            if (!PumpUntil([&] { return SelectedComboText(form_.longestVideo) != before; })) return false;
        }
        return true;
    }

private:
    TMainFrm form_;
    std::vector<std::u16string> started_;
};

// The one run folder in `temp`; empty when there is none or more.
std::u16string OnlyRunFolder(const ScratchFolder& scratch) {
    std::vector<std::u16string> names;
    for (const auto& entry : fs::directory_iterator(scratch.HostPath(u"Temp")))
        names.push_back(entry.path().filename().u16string());
    return names.size() == 1 ? names[0] : std::u16string();
}

std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A message box of this thread, seen from a second thread: its text, and
// OK pressed. The limit only keeps a broken program from hanging the test;
// once `enough` holds, no box is waited for any more (empty text).
std::u16string CloseErrorBox(DWORD uiThread, const std::atomic<bool>* enough = nullptr) {
    for (int polls = 0; polls < 3000; ++polls, ::Sleep(20)) {
        if (enough && enough->load()) return {};
        HWND box = nullptr;
        ::EnumThreadWindows(
            uiThread,
            [](HWND hwnd, LPARAM found) -> BOOL {
                wchar_t name[16] = {};
                ::GetClassNameW(hwnd, name, 16);
                if (!::IsWindowVisible(hwnd) || ::lstrcmpW(name, L"#32770") != 0) return TRUE;
                *reinterpret_cast<HWND*>(found) = hwnd;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&box));
        if (!box) continue;
        // The box may be visible a moment before its text is set.
        wchar_t text[2048] = {};
        if (::GetWindowTextW(::GetDlgItem(box, 0xFFFF), text, 2048) == 0) continue;
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return FromWide(text);
    }
    return u"(no message box)";
}

} // namespace

// Three hours of clips, 08:00 to 10:59 (17:00 to 19:59 at +9), at 1 hour:
// one list of 60 clips and one command for each local hour.
TEST(LongestVideoRun, ThreeHoursAtOneHourAreThreeVideos) {
    ScratchFolder scratch;
    for (int hour = 8; hour <= 10; ++hour)
        for (int minute = 0; minute < 60; ++minute)
            WriteClip(scratch.HostPath(ClipName(hour, minute)));
    const ScopedTemp temp(scratch.MakeFolder(u"Temp"));
    LongestVideoWindow window(scratch, u"NTFS");
    ASSERT_TRUE(window.Listed(180));

    ASSERT_TRUE(window.ChooseLongestVideo(u"1 hour"));
    PressKey('R', {VK_MENU});
    ASSERT_TRUE(window.PumpUntil([&] { return !window.Started().empty(); })) << "no script was handed over";

    const std::u16string run = OnlyRunFolder(scratch);
    ASSERT_FALSE(run.empty());
    const std::u16string folder = scratch.Path() + u"\\Temp\\" + run;
    EXPECT_EQ(window.Started(), std::vector<std::u16string>{folder + u"\\qv_veyo_int.bat"});
    const std::string groups[] = {"Porch_2019_07_18_170000", "Porch_2019_07_18_180000", "Porch_2019_07_18_190000"};
    ASSERT_EQ(FileNames(scratch.HostPath(u"Temp\\" + run)),
              (std::vector<std::string>{"qv_" + groups[0] + ".txt", "qv_" + groups[1] + ".txt",
                                        "qv_" + groups[2] + ".txt", "qv_veyo_int.bat"}));
    std::string script;
    for (int hour = 8; hour <= 10; ++hour) {
        const std::string& group = groups[hour - 8];
        std::string list;
        for (int minute = 0; minute < 60; ++minute)
            list += "file '" + ToUtf8(scratch.Path() + u"\\" + ClipName(hour, minute)) + "'\r\n";
        EXPECT_EQ(scratch.ReadBytes(u"Temp\\" + run + u"\\qv_" + Ascii(group) + u".txt"), list) << group;
        script += "\"" + ToUtf8(scratch.Path()) + "\\Tools\\ffmpeg.exe\" -f concat -safe 0 -i \"" + ToUtf8(folder) +
                  "\\qv_" + group + ".txt\" -c copy \"" + ToUtf8(scratch.Path()) + "\\Videos\\" + group +
                  ".mp4\" || pause\r\n";
    }
    script += "del \"" + ToUtf8(folder) + "\\qv_*.txt\"\r\n";
    EXPECT_EQ(scratch.ReadBytes(u"Temp\\" + run + u"\\qv_veyo_int.bat"), script);
}

// Three clips of 1.5 GiB, 08:59 to 09:01, onto a FAT32 target: as one video
// they are refused before anything is written, and the message names the
// video and the way out; at 1 hour they are two videos that fit.
TEST(LongestVideoRun, AVideoTooLargeForFat32IsRefusedAndNothingIsWritten) {
    constexpr std::uint32_t kClipSize = 3u << 29;
    ScratchFolder scratch;
    for (const auto& [hour, minute] : {std::pair{8, 59}, std::pair{9, 0}, std::pair{9, 1}})
        WriteClip(scratch.HostPath(ClipName(hour, minute)), kClipSize);
    const ScopedTemp temp(scratch.MakeFolder(u"Temp"));
    // A finished Run's folder, which a Run that writes would first remove.
    scratch.MakeFolder(u"Temp\\Orvalen_20000101_000000");
    LongestVideoWindow window(scratch, u"FAT32");
    ASSERT_TRUE(window.Listed(3));
    ASSERT_EQ(SelectedComboText(window.Form().longestVideo), u"No limit");

    // The error box is modal: a second thread reads it and presses OK.
    const DWORD uiThread = ::GetCurrentThreadId();
    std::u16string message;
    std::atomic<bool> answered{false};
    std::thread watcher([&] {
        message = CloseErrorBox(uiThread);
        answered = true;
    });
    PressKey('R', {VK_MENU});
    const bool shown = window.PumpUntil([&] { return answered.load(); });
    watcher.join();
    ASSERT_TRUE(shown);
    EXPECT_EQ(message, ErrorDisplayText(OversizedVideoMessage(scratch.Path() + u"\\Videos\\Porch_2019_07_18_175900.mp4",
                                                              3 * std::uint64_t{kClipSize}, u"FAT32", 4294967295)));
    ASSERT_TRUE(window.PumpUntil([&] { return ::IsWindowEnabled(window.Form().Button3) != FALSE; }));
    EXPECT_TRUE(window.Started().empty());
    EXPECT_EQ(FileNames(scratch.HostPath(u"Temp")), std::vector<std::string>{"Orvalen_20000101_000000"});
    EXPECT_TRUE(FileNames(scratch.HostPath(u"Videos")).empty());
    EXPECT_TRUE(::IsWindow(window.Form().Handle()));

    // The way out that the message names: at 1 hour, 08:59 is a video of its
    // own, 09:00 and 09:01 another; 3 GiB each at most.
    ASSERT_TRUE(window.ChooseLongestVideo(u"1 hour"));
    PressKey('R', {VK_MENU});
    ASSERT_TRUE(window.PumpUntil([&] { return !window.Started().empty(); })) << "no script was handed over";
    const std::u16string run = OnlyRunFolder(scratch);
    ASSERT_FALSE(run.empty()) << "the finished folder was not removed, or no folder was made";
    EXPECT_EQ(FileNames(scratch.HostPath(u"Temp\\" + run)),
              (std::vector<std::string>{"qv_Porch_2019_07_18_175900.txt", "qv_Porch_2019_07_18_180000.txt",
                                        "qv_veyo_int.bat"}));
    EXPECT_FALSE(fs::exists(scratch.HostPath(u"Temp\\Orvalen_20000101_000000")));
}

} // namespace orvalen

namespace orvalen {
namespace {

// Presses Run and gives the text of the error box it shows.
std::u16string RunAndReadError(LongestVideoWindow& window) {
    const DWORD uiThread = ::GetCurrentThreadId();
    std::u16string message;
    std::atomic<bool> answered{false};
    std::thread watcher([&] {
        message = CloseErrorBox(uiThread);
        answered = true;
    });
    PressKey('R', {VK_MENU});
    const bool shown = window.PumpUntil([&] { return answered.load(); });
    watcher.join();
    return shown ? message : u"(the window never showed a message)";
}

} // namespace

// Three clips of 1 MiB onto a drive with one byte less free: refused before
// the question and before anything is written, with the space needed and
// free and the way out; with exactly that much free the Run goes on.
TEST(FreeSpaceRun, VideosLargerThanTheFreeSpaceAreRefusedAndNothingIsWritten) {
    constexpr std::uint32_t kClipSize = 1u << 20;
    ScratchFolder scratch;
    for (const auto& [hour, minute] : {std::pair{8, 59}, std::pair{9, 0}, std::pair{9, 1}})
        WriteClip(scratch.HostPath(ClipName(hour, minute)), kClipSize);
    const ScopedTemp temp(scratch.MakeFolder(u"Temp"));
    scratch.MakeFolder(u"Temp\\Orvalen_20000101_000000");
    LongestVideoWindow window(scratch, u"NTFS");
    const DWORD uiThread = ::GetCurrentThreadId();
    std::uint64_t free = 3 * std::uint64_t{kClipSize} - 1;
    std::vector<std::u16string> asked;
    window.Form().UseFreeSpaceReader([&](const std::u16string& folder) {
        asked.push_back(folder);
        return std::optional<std::uint64_t>(free);
    });
    ASSERT_TRUE(window.Listed(3));

    EXPECT_EQ(RunAndReadError(window),
              ErrorDisplayText(NoSpaceMessage(3 * std::uint64_t{kClipSize}, free, scratch.Path() + u"\\Videos")));
    ASSERT_TRUE(window.PumpUntil([&] { return ::IsWindowEnabled(window.Form().Button3) != FALSE; }));
    EXPECT_EQ(asked, std::vector<std::u16string>{scratch.Path() + u"\\Videos"});
    EXPECT_TRUE(window.Started().empty());
    EXPECT_EQ(FileNames(scratch.HostPath(u"Temp")), std::vector<std::string>{"Orvalen_20000101_000000"});
    EXPECT_TRUE(FileNames(scratch.HostPath(u"Videos")).empty());

    // Exactly as much free as needed: no message, the script is handed over.
    free += 1;
    std::atomic<bool> started{false};
    std::u16string unexpected;
    std::thread watcher([&] { unexpected = CloseErrorBox(uiThread, &started); });
    PressKey('R', {VK_MENU});
    const bool handedOver = window.PumpUntil([&] { return !window.Started().empty(); });
    started = true;
    watcher.join();
    EXPECT_TRUE(handedOver) << "no script was handed over";
    EXPECT_EQ(unexpected, u"");
    EXPECT_FALSE(OnlyRunFolder(scratch).empty());
}

// The same on a real small drive (a tmpfs of 24 MB that the test's fixture
// gives a drive letter of its own, ORVALEN_SMALL_DRIVE): three clips of
// 10 MB do not fit, read through the system's own free space.
TEST(FreeSpaceRun, ARealDriveTooSmallForTheVideosRefusesTheRun) {
    const char* drive = std::getenv("ORVALEN_SMALL_DRIVE");
    if (!drive || !*drive) GTEST_SKIP() << "needs the small drive of the window_small_drive fixture (root, tmpfs)";
    const std::u16string target = Ascii(drive) + u"\\Videos";
    const std::optional<std::uint64_t> driveFree = FreeSpace(Ascii(drive) + u"\\");
    if (!driveFree || *driveFree > 30000000) GTEST_SKIP() << "the drive " << drive << " is not the small drive";
    constexpr std::uint32_t kClipSize = 10000000;
    ScratchFolder scratch;
    for (const auto& [hour, minute] : {std::pair{8, 59}, std::pair{9, 0}, std::pair{9, 1}})
        WriteClip(scratch.HostPath(ClipName(hour, minute)), kClipSize);
    const ScopedTemp temp(scratch.MakeFolder(u"Temp"));
    ::CreateDirectoryW(AsWide(target), nullptr);
    LongestVideoWindow window(scratch, u"NTFS");
    SetText(window.Form().eTargetDirectory, target);
    ASSERT_TRUE(window.Listed(3));

    const std::optional<std::uint64_t> free = FreeSpace(target);
    ASSERT_TRUE(free);
    EXPECT_EQ(RunAndReadError(window), ErrorDisplayText(NoSpaceMessage(3 * std::uint64_t{kClipSize}, *free, target)));
    ASSERT_TRUE(window.PumpUntil([&] { return ::IsWindowEnabled(window.Form().Button3) != FALSE; }));
    EXPECT_TRUE(window.Started().empty());
    EXPECT_TRUE(FileNames(scratch.HostPath(u"Temp")).empty());
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(AsWide(target + u"\\*.mp4"), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a video was written";
    if (search != INVALID_HANDLE_VALUE) ::FindClose(search);
}

} // namespace orvalen

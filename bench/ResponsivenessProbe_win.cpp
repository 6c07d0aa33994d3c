// responsiveness_probe.exe <Orvalen.exe> <start folder> <TEMP folder> <source folder> <clips>
//
// Measures how long Orvalen's window takes to answer while it works, from
// outside, as Windows judges a window "Not Responding": it starts the real
// Orvalen.exe, sends its window a harmless message (WM_NULL) every 20 ms
// from a thread of its own, and drives the window meanwhile: source Browse
// on <source folder> through the real folder dialog, until the list holds
// <clips> items, then Run, until the program has ended. Prints, for each
// phase, the longest time the window took to answer and the number of
// messages sent and the time the phase took, as
// "phase=browse longest_ms=612 messages=30 took_ms=640". The Browse
// phase begins when the dialog is confirmed; the Run phase when Run is
// pressed. A message box (an error, or the question about clips that cannot
// be merged) ends the probe with its text and exit code 1.
#include "Handles_win.h"
#include "MainControlIds.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFolderNameEdit = 0x480;
constexpr int kMessageBoxText = 0xFFFF;
constexpr auto kPingEvery = std::chrono::milliseconds(20);
// Only keeps a broken program from holding the probe for ever; the waits
// below are no measure of anything.
constexpr auto kGiveUpAfter = std::chrono::minutes(10);
constexpr UINT kAnswerLimitMs = 10 * 60 * 1000;

enum Phase { kIdle, kBrowse, kRun, kPhases };
constexpr std::array<const char*, kPhases> kPhaseNames = {"idle", "browse", "run"};

// The longest answer and the count of messages, per phase. An answer that
// spans two phases counts in both.
class Answers {
public:
    void Record(Phase sent, Phase answered, Clock::duration took) {
        std::lock_guard lock(mutex_);
        for (Phase phase : {sent, answered}) {
            longest_[phase] = std::max(longest_[phase], took);
            ++count_[phase];
            if (sent == answered) break;
        }
    }
    // How long a phase took from the click to its end: the search and the
    // filling of the list, or the check, the plan and the writing.
    void Took(Phase phase, Clock::duration took) {
        std::lock_guard lock(mutex_);
        took_[phase] = took;
    }
    void Print() {
        std::lock_guard lock(mutex_);
        for (int phase = kBrowse; phase < kPhases; ++phase) {
            std::printf("phase=%s longest_ms=%.0f messages=%d took_ms=%.0f\n", kPhaseNames[phase],
                        std::chrono::duration<double, std::milli>(longest_[phase]).count(), count_[phase],
                        std::chrono::duration<double, std::milli>(took_[phase]).count());
        }
    }

private:
    std::mutex mutex_;
    std::array<Clock::duration, kPhases> longest_{};
    std::array<int, kPhases> count_{};
    std::array<Clock::duration, kPhases> took_{};
};

// Sends WM_NULL every 20 ms (or at once when the last answer took longer)
// until stopped or the window is gone.
class Pinger {
public:
    Pinger(HWND window, Answers& answers) : window_(window), answers_(answers), thread_([this] { Run(); }) {}
    Pinger(const Pinger&) = delete;
    Pinger& operator=(const Pinger&) = delete;
    ~Pinger() {
        stop_ = true;
        thread_.join();
    }
    void SetPhase(Phase phase) { phase_ = phase; }

private:
    void Run() {
        while (!stop_ && ::IsWindow(window_)) {
            const Phase sent = phase_;
            const Clock::time_point start = Clock::now();
            DWORD_PTR result = 0;
            // A window that is destroyed meanwhile fails the call at once:
            // until then it did not answer, which is what counts.
            ::SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerLimitMs, &result);
            const Clock::time_point end = Clock::now();
            answers_.Record(sent, phase_, end - start);
            std::this_thread::sleep_until(start + kPingEvery);
        }
    }

    HWND window_;
    Answers& answers_;
    std::atomic<bool> stop_ = false;
    std::atomic<Phase> phase_ = kIdle;
    std::thread thread_;
};

std::wstring ClassName(HWND hwnd) {
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    return name;
}

// The first visible top-level window of the process with that class that
// passes `accept`.
HWND FindTopLevel(DWORD processId, const wchar_t* className, const std::function<bool(HWND)>& accept) {
    struct Search {
        DWORD processId;
        const wchar_t* className;
        const std::function<bool(HWND)>& accept;
        HWND found;
    } search{processId, className, accept, nullptr};
    ::EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(hwnd, &pid);
            if (pid != search.processId || !::IsWindowVisible(hwnd) || ClassName(hwnd) != search.className) {
                return TRUE;
            }
            if (!search.accept(hwnd)) return TRUE;
            search.found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindDialog(DWORD processId, int childId) {
    return FindTopLevel(processId, L"#32770", [childId](HWND hwnd) { return ::GetDlgItem(hwnd, childId) != nullptr; });
}

bool WaitUntil(const std::function<bool()>& condition) {
    const Clock::time_point end = Clock::now() + kGiveUpAfter;
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

LRESULT Send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(hwnd, message, wparam, lparam, SMTO_NORMAL, kAnswerLimitMs, &result)) {
        throw std::runtime_error("the window does not answer");
    }
    return static_cast<LRESULT>(result);
}

std::wstring Text(HWND hwnd) {
    auto length = static_cast<std::size_t>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    text.resize(static_cast<std::size_t>(Send(hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

void Fail(const std::string& what) { throw std::runtime_error(what); }

class Orvalen {
public:
    Orvalen(const std::wstring& exe, const std::wstring& startFolder, const std::wstring& temp) {
        ::SetEnvironmentVariableW(L"TEMP", temp.c_str());
        ::SetEnvironmentVariableW(L"TMP", temp.c_str());
        std::wstring commandLine = L"\"" + exe + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, startFolder.c_str(),
                              &startup, &info)) {
            Fail("Orvalen.exe does not start");
        }
        process_.reset(info.hProcess);
        const orvalen::UniqueHandle thread(info.hThread);
        processId_ = info.dwProcessId;
        if (!WaitUntil([&] {
                main_ = FindTopLevel(processId_, orvalen::kMainWindowClass, [](HWND) { return true; });
                return main_ != nullptr || Ended();
            }) ||
            !main_) {
            Fail("Orvalen's window does not appear");
        }
    }
    Orvalen(const Orvalen&) = delete;
    Orvalen& operator=(const Orvalen&) = delete;
    // A probe that stopped half-way leaves no program behind on the display.
    ~Orvalen() {
        if (Ended()) return;
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 30000);
    }

    HWND Main() const { return main_; }
    HWND Control(int id) const { return ::GetDlgItem(main_, id); }
    bool Ended() const { return ::WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0; }
    HWND FolderDialog() const { return FindDialog(processId_, kFolderNameEdit); }
    HWND FindMessageBox() const { return FindDialog(processId_, kMessageBoxText); }

private:
    orvalen::UniqueHandle process_;
    DWORD processId_ = 0;
    HWND main_ = nullptr;
};

std::string Narrow(const std::wstring& text) {
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// A message box stops the probe: the phase cannot end as measured.
void FailOnMessageBox(const Orvalen& orvalen) {
    if (HWND box = orvalen.FindMessageBox()) {
        const std::wstring text = Text(::GetDlgItem(box, kMessageBoxText));
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        Fail("the window showed a message: " + Narrow(text));
    }
}

void BrowsePhase(const Orvalen& orvalen, Pinger& pinger, const std::wstring& folder, long clips) {
    ::PostMessageW(orvalen.Control(orvalen::kIdButton1), BM_CLICK, 0, 0);
    HWND dialog = nullptr;
    if (!WaitUntil([&] { return (dialog = orvalen.FolderDialog()) != nullptr; })) Fail("no folder dialog appears");
    Send(::GetDlgItem(dialog, kFolderNameEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    pinger.SetPhase(kBrowse);
    // Posted: the window's thread runs the dialog, and then the search.
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
    const HWND list = orvalen.Control(orvalen::kIdSourceFiles);
    if (!WaitUntil([&] {
            FailOnMessageBox(orvalen);
            return Send(list, LB_GETCOUNT, 0, 0) == clips;
        })) {
        Fail("the list does not fill with " + std::to_string(clips) + " clips");
    }
    pinger.SetPhase(kIdle);
}

void RunPhase(const Orvalen& orvalen, Pinger& pinger) {
    pinger.SetPhase(kRun);
    ::PostMessageW(orvalen.Control(orvalen::kIdButton3), BM_CLICK, 0, 0);
    if (!WaitUntil([&] {
            FailOnMessageBox(orvalen);
            return orvalen.Ended();
        })) {
        Fail("Orvalen does not end after Run");
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: responsiveness_probe <Orvalen.exe> <start folder> <TEMP folder> <source folder> "
                             "<clips>\n");
        return 2;
    }
    Answers answers;
    try {
        Orvalen orvalen(argv[1], argv[2], argv[3]);
        Pinger pinger(orvalen.Main(), answers);
        auto start = Clock::now();
        BrowsePhase(orvalen, pinger, argv[4], std::wcstol(argv[5], nullptr, 10));
        answers.Took(kBrowse, Clock::now() - start);
        start = Clock::now();
        RunPhase(orvalen, pinger);
        answers.Took(kRun, Clock::now() - start);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "responsiveness_probe: %s\n", error.what());
        answers.Print();
        return 1;
    }
    answers.Print();
    return 0;
}

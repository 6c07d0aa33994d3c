// Start-up when the main window cannot be built whole: a hook of this test
// refuses to create the list box, so the window exists but lacks a control.
#include "Application_win.h"
#include "MainControlIds.h"
#include "MainRtn.h"
#include "Utf.h"
#include "WideText_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace orvalen {
namespace {

LRESULT CALLBACK RefuseListBoxes(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_CREATEWND) {
        wchar_t className[32] = {};
        ::GetClassNameW(reinterpret_cast<HWND>(wparam), className, 32);
        if (::lstrcmpiW(className, L"ListBox") == 0) return 1; // creation fails
    }
    return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

struct HookRemover {
    void operator()(HHOOK hook) const noexcept { ::UnhookWindowsHookEx(hook); }
};

// A visible top-level window of `threadId` with the class `className`.
HWND FindVisibleWindow(DWORD threadId, const wchar_t* className) {
    struct Search {
        const wchar_t* className;
        HWND found;
    } search{className, nullptr};
    ::EnumThreadWindows(
        threadId,
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            wchar_t name[64] = {};
            ::GetClassNameW(hwnd, name, 64);
            if (!::IsWindowVisible(hwnd) || ::lstrcmpW(name, s.className) != 0) return TRUE;
            s.found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// What happened on the screen while the program started, seen from a second
// thread: the error box's text, and whether the main window was then shown.
struct Watched {
    std::u16string message;
    bool mainWindowShown = false;
};

// Presses OK in the error box, then waits until start-up has returned; a
// main window that shows up instead is recorded and closed, so that a
// program that runs it still ends. The limit only keeps a broken program
// from hanging the run.
void Watch(DWORD uiThread, const std::atomic<bool>& returned, Watched& watched) {
    for (int polls = 0; polls < 3000 && !returned; ++polls, ::Sleep(20)) {
        if (HWND box = FindVisibleWindow(uiThread, L"#32770")) {
            // The box may be visible a moment before its text is set.
            wchar_t text[512] = {};
            if (::GetWindowTextW(::GetDlgItem(box, 0xFFFF), text, 512) > 0) {
                watched.message = FromWide(text);
                ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            }
        }
        if (HWND main = FindVisibleWindow(uiThread, kMainWindowClass)) {
            watched.mainWindowShown = true;
            ::PostMessageW(main, WM_CLOSE, 0, 0);
        }
    }
}

TEST(StartUp, AControlThatCannotBeMadeEndsTheProgramAfterTheMessage) {
    std::unique_ptr<std::remove_pointer_t<HHOOK>, HookRemover> hook(
        ::SetWindowsHookExW(WH_CBT, &RefuseListBoxes, nullptr, ::GetCurrentThreadId()));
    ASSERT_TRUE(hook);

    std::atomic<bool> returned{false};
    Watched watched;
    std::thread watcher(Watch, ::GetCurrentThreadId(), std::cref(returned), std::ref(watched));
    const int exitCode = RunApplication();
    returned = true;
    watcher.join();

    EXPECT_EQ(exitCode, 0);
    // The error names the call that failed, beside the system's text.
    EXPECT_EQ(ToUtf8(watched.message).rfind("CreateWindowExW for the ListBox control ", 0), 0u)
        << ToUtf8(watched.message);
    EXPECT_NE(watched.message.find(u" failed: "), std::u16string::npos) << ToUtf8(watched.message);
    EXPECT_FALSE(watched.mainWindowShown) << "the half-built window was shown and run";
    EXPECT_EQ(::FindWindowW(kMainWindowClass, nullptr), nullptr) << "the half-built window was left behind";
    EXPECT_EQ(MainFrm, nullptr);
}

} // namespace
} // namespace orvalen

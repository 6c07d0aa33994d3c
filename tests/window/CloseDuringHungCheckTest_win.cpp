// Closing the window while Run's check hangs in a read that never returns,
// as on a card reader or a share that stopped answering: the reader of this
// test blocks until the test ends. The window must go at once, and the
// program must still be able to end: the test's own process ends with the
// read still hanging, which CTest would otherwise see as a time-out.
#include "MainRtn.h"
#include "ScratchFolder.h"
#include "WindowText_win.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace orvalen {
namespace {

using testing_support::ScratchFolder;

void Touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "x";
}

// Dispatches the window's messages until `done` holds; the limit only keeps
// a broken program from hanging the test.
template <class Condition> bool PumpUntil(Condition done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(5);
    }
    return true;
}

// Reads never return while the test runs: the event is never set.
struct HungReader {
    HANDLE never = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> entered{0};
};

TEST(CloseDuringHungCheck, TheWindowGoesAtOnceAndTheWorkIsLeft) {
    ScratchFolder scratch;
    Touch(scratch.HostPath(u"Porch\\2019Y07M18D08H\\39M00S.mp4"));
    Touch(scratch.HostPath(u"Tools\\ffmpeg.exe"));
    std::filesystem::create_directories(scratch.HostPath(u"Videos"));
    // Shared with the reader, which outlives this test's scope.
    auto reader = std::make_shared<HungReader>();

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    auto form = std::make_unique<TMainFrm>();
    MainFrm = form.get();
    form->Create();
    form->UseClipChecker([reader](const std::u16string&) {
        ++reader->entered;
        ::WaitForSingleObject(reader->never, INFINITE);
        return ClipCheckResult{ClipCondition::Unreadable, {}};
    });
    form->CollectClips({scratch.Path() + u"\\Porch", true});
    ASSERT_TRUE(PumpUntil([&] { return ::SendMessageW(form->listSourceFiles, LB_GETCOUNT, 0, 0) == 1; }));
    form->m_CurDir = scratch.Path() + u"\\Tools";
    SetText(form->eTargetDirectory, scratch.Path() + u"\\Videos");

    form->DoConvert();
    ASSERT_TRUE(PumpUntil([&] { return reader->entered.load() == 1; }));
    const HWND window = form->Handle();
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    // Gone while the read still hangs.
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(reader->entered.load(), 1);

    // The program ends once the window's object is gone: it does not wait
    // for the hung read for ever.
    const auto start = std::chrono::steady_clock::now();
    form.reset();
    MainFrm = nullptr;
    const auto waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("the window's end waited %.2f s for the hung check\n", waited);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

} // namespace
} // namespace orvalen

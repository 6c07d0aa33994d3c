// Source Browse on a place without a file-system path (a phone or camera on
// USB, a library): the folder picker then gives only a display name. Wine's
// folder dialog returns a path for everything a test can type into it, so
// the window's answer to such a choice is driven here, in the test's own
// process, through the step that follows the picker.
#include "MainControlIds.h"
#include "MainRtn.h"
#include "WindowText_win.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

namespace orvalen {
namespace {

class CreatedWindow {
public:
    CreatedWindow() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
        ::InitCommonControlsEx(&controls);
        MainFrm = &form_;
        form_.Create();
    }
    CreatedWindow(const CreatedWindow&) = delete;
    CreatedWindow& operator=(const CreatedWindow&) = delete;
    ~CreatedWindow() {
        if (form_.Handle()) ::DestroyWindow(form_.Handle());
        MainFrm = nullptr;
        // The window's end posts WM_QUIT to this thread; left in the queue it
        // would end the next test's message loop or message box at once.
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    TMainFrm& Form() { return form_; }

private:
    TMainFrm form_;
};

} // namespace

TEST(NoPathChoice, ShowsTheNameEmptiesTheListAndSaysWhy) {
    CreatedWindow window;
    TMainFrm& form = window.Form();
    form.CollectClips({u"Galaxy S9", false});
    EXPECT_EQ(WindowText(form.eSourceDirectory), u"Galaxy S9");
    EXPECT_EQ(::SendMessageW(form.listSourceFiles, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(WindowText(form.statusText),
              u"\"Galaxy S9\" is not a folder on a drive. Copy the recordings into a folder, or read the memory card "
              u"with a card reader, and choose that folder.");
    // Nothing was started: the inputs stay enabled and Cancel disabled.
    EXPECT_TRUE(::IsWindowEnabled(form.Button1));
    EXPECT_TRUE(::IsWindowEnabled(form.Button3));
    EXPECT_FALSE(::IsWindowEnabled(form.cancelButton));
}

} // namespace orvalen

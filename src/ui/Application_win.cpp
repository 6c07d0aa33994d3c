#include "Application_win.h"

#include "ErrorDisplay_win.h"
#include "MainRtn.h"
#include "UiHandles_win.h"

#include <windows.h>

#include <commctrl.h>

namespace orvalen {
namespace {

// Initialize: the common controls of version 6, which the manifest asks for.
// COM for the folder picker is the apartment that RunApplication holds.
void InitializeApplication() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
}

// Run: every message passes the window's keyboard handling first; the guard
// against errors that leave a handler sits in the window procedure.
void RunMessageLoop(TMainFrm& form) {
    form.Show();
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        try {
            if (form.PreTranslateMessage(msg)) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        } catch (...) {
            ShowCurrentException(form.Handle());
        }
    }
}

} // namespace

int RunApplication() {
    ComApartment com;
    InitializeApplication();
    // The main window has a taskbar button of its own: it is top-level and
    // unowned, and WS_EX_APPWINDOW gives the pop-up window the button.
    TMainFrm form;
    MainFrm = &form; // set before the window is built: FormCreate reads it
    try {
        form.Create();
    } catch (...) {
        // Create shows an error of FormCreate itself and goes on, so this one
        // comes from building the window, its controls or its fonts. A window
        // without all of them would run Run on null handles: end instead.
        ShowCurrentException(nullptr);
        if (HWND half = form.Handle()) ::DestroyWindow(half);
        MainFrm = nullptr;
        return 0;
    }
    RunMessageLoop(form);
    MainFrm = nullptr;
    return 0;
}

} // namespace orvalen

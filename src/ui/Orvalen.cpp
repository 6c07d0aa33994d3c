// Start-up: the application object's steps, in order, and the message loop.
#include "ErrorDisplay_win.h"
#include "MainRtn.h"
#include "SystemLibrary_win.h"
#include "UiHandles_win.h"

#include <windows.h>

#include <commctrl.h>

namespace {

// Initialize: the common controls of version 6 (the manifest asks for them)
// and COM for the folder picker, on the one user-interface thread.
void InitializeApplication() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
}

// Run: every message passes the window's keyboard handling first; the guard
// against errors that leave a handler sits in the window procedure.
void RunApplication(orvalen::TMainFrm& form) {
    form.Show();
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        try {
            if (form.PreTranslateMessage(msg)) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        } catch (...) {
            orvalen::ShowCurrentException(form.Handle());
        }
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // First of all: COM, the folder picker and the shell load DLLs by name,
    // and none of them may come from the folder the program was started from.
    orvalen::RestrictDllSearchToSystemFolder();
    orvalen::ComApartment com;
    InitializeApplication();
    // MainFormOnTaskBar: the main window is top-level and unowned, with
    // WS_EX_APPWINDOW, so it owns the taskbar button itself.
    orvalen::TMainFrm form;
    orvalen::MainFrm = &form; // set before the window is built: FormCreate reads it
    try {
        form.Create();
    } catch (...) {
        orvalen::ShowCurrentException(nullptr);
        if (!form.Handle()) return 0;
    }
    RunApplication(form);
    orvalen::MainFrm = nullptr;
    return 0;
}

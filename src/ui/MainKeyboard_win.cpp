#include "MainRtn.h"

#include "MainLayout_win.h"
#include "WindowText_win.h"

#include <commctrl.h>

#include <cwctype>
#include <string>

// The window's keyboard, as a dialog's: Tab and Shift+Tab, Enter on a
// button, Esc, and the access keys, which the window handles itself.
namespace orvalen {
namespace {

bool IsPushButton(HWND control) {
    wchar_t className[16] = {};
    ::GetClassNameW(control, className, 16);
    if (::lstrcmpiW(className, WC_BUTTONW) != 0) return false;
    auto type = ::GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// The letter that follows the single "&" of a caption, or 0.
wchar_t AccessKeyOf(const std::u16string& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] != u'&') return static_cast<wchar_t>(std::towupper(caption[i + 1]));
        ++i; // "&&" is a literal ampersand
    }
    return 0;
}

} // namespace

void TMainFrm::PressButton(HWND button) {
    ::SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The window offers a key to its controls in the order of the layout and the
// first button that carries it is pressed, whatever has the focus. The
// system's dialog manager would instead cycle from the focus through the
// controls with the same key, and press the second "&Browse" when it has the
// focus.
bool TMainFrm::PressAccessKey(wchar_t key) {
    key = static_cast<wchar_t>(std::towupper(key));
    // As in a dialog, the key of a label moves the focus to the control it
    // names.
    if (AccessKeyOf(WindowText(longestVideoLabel)) == key && ::IsWindowEnabled(longestVideo)) {
        ::SetFocus(longestVideo);
        return true;
    }
    for (const ControlLayout& layout : kMainLayout) {
        HWND control = this->*layout.control;
        if (!IsPushButton(control) || !::IsWindowVisible(control) || !::IsWindowEnabled(control)) continue;
        if (AccessKeyOf(WindowText(control)) != key) continue;
        PressButton(control);
        return true;
    }
    return false;
}

bool TMainFrm::PreTranslateMessage(const MSG& msg) {
    if (!hwnd_ || (msg.hwnd != hwnd_ && !::IsChild(hwnd_, msg.hwnd))) return false;
    switch (msg.message) {
    case WM_KEYDOWN:
        if (msg.wParam == VK_TAB && !(::GetKeyState(VK_CONTROL) & 0x8000) && !(::GetKeyState(VK_MENU) & 0x8000)) {
            bool backwards = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
            HWND next = ::GetNextDlgTabItem(hwnd_, ::GetFocus(), backwards);
            if (next) {
                ::SetFocus(next);
                // As in a dialog, an edit entered by Tab has its text selected.
                if (::SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) ::SendMessageW(next, EM_SETSEL, 0, -1);
            }
            return true;
        }
        // Esc stops long work; with nothing running, the window takes no action on it.
        if (msg.wParam == VK_ESCAPE && work_ != Work::None) {
            CancelWork();
            return true;
        }
        // Enter presses the focused button only; there is no default button.
        if (msg.wParam == VK_RETURN && IsPushButton(msg.hwnd)) {
            PressButton(msg.hwnd);
            return true;
        }
        return false;
    case WM_SYSCHAR:
        return PressAccessKey(static_cast<wchar_t>(msg.wParam));
    default:
        return false;
    }
}

} // namespace orvalen

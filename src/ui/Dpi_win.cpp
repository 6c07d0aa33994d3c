#include "Dpi_win.h"

namespace orvalen {
namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// Both calls live in user32 since Windows 10 version 1607; looked up once.
struct DpiCalls {
    GetDpiForWindowFn get_dpi_for_window = nullptr;
    AdjustWindowRectExForDpiFn adjust_window_rect_ex_for_dpi = nullptr;

    DpiCalls() {
        HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        if (!user32) return;
        get_dpi_for_window =
            reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(::GetProcAddress(user32, "GetDpiForWindow")));
        adjust_window_rect_ex_for_dpi = reinterpret_cast<AdjustWindowRectExForDpiFn>(
            reinterpret_cast<void*>(::GetProcAddress(user32, "AdjustWindowRectExForDpi")));
    }
};

const DpiCalls& Calls() {
    static const DpiCalls calls;
    return calls;
}

UINT SystemDpi() {
    HDC screen = ::GetDC(nullptr);
    if (!screen) return kDesignDpi;
    int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

} // namespace

UINT DpiForWindow(HWND hwnd) {
    if (Calls().get_dpi_for_window) {
        if (UINT dpi = Calls().get_dpi_for_window(hwnd)) return dpi;
    }
    return SystemDpi();
}

RECT WindowRectForClient(RECT client, DWORD style, DWORD ex_style, UINT dpi) {
    RECT rect = client;
    if (Calls().adjust_window_rect_ex_for_dpi) {
        if (Calls().adjust_window_rect_ex_for_dpi(&rect, style, FALSE, ex_style, dpi)) return rect;
        rect = client;
    }
    ::AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    return rect;
}

} // namespace orvalen

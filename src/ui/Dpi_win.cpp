/*
 * Answers DPI questions with the newer user32 calls where the running system exports them, and
 * with the older ones otherwise. The pointers are looked up on the first call that needs them and
 * then kept; a null pointer selects the older path.
 */
#include "Dpi_win.h"

namespace orvalen {
namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// Both calls live in user32 since Windows 10 version 1607; looked up once.
struct DpiCalls {
    GetDpiForWindowFn getDpiForWindow = nullptr;
    AdjustWindowRectExForDpiFn adjustWindowRectExForDpi = nullptr;

    DpiCalls() {
        HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
        if (!user32) return;
        // The step through void* keeps the compiler from warning about a cast between unlike
        // function types.
        getDpiForWindow =
            reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(::GetProcAddress(user32, "GetDpiForWindow")));
        adjustWindowRectExForDpi = reinterpret_cast<AdjustWindowRectExForDpiFn>(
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
    if (Calls().getDpiForWindow) {
        // GetDpiForWindow gives 0 for an invalid window; the system DPI then answers.
        if (UINT dpi = Calls().getDpiForWindow(hwnd)) return dpi;
    }
    return SystemDpi();
}

RECT WindowRectForClient(RECT client, DWORD style, DWORD exStyle, UINT dpi) {
    RECT rect = client;
    if (Calls().adjustWindowRectExForDpi) {
        if (Calls().adjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi)) return rect;
        // Start again from the client area, in case the failed call changed the rectangle.
        rect = client;
    }
    ::AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return rect;
}

} // namespace orvalen

#pragma once
// Per-monitor DPI without requiring Windows 10: the newer calls are looked up
// at run time, and older systems get the system DPI, which is then the only one.
#include <windows.h>

namespace orvalen {

inline constexpr UINT kDesignDpi = 96;

// The DPI of the monitor that shows the window (GetDpiForWindow), or the
// system DPI where that call does not exist.
UINT DpiForWindow(HWND hwnd);

// The window rectangle that gives `client` the client area, for the frame
// drawn at `dpi` (AdjustWindowRectExForDpi, else AdjustWindowRectEx).
RECT WindowRectForClient(RECT client, DWORD style, DWORD exStyle, UINT dpi);

// A length in design pixels (96 dpi) at `dpi`.
inline int Scale(int designPixels, UINT dpi) { return ::MulDiv(designPixels, static_cast<int>(dpi), kDesignDpi); }

} // namespace orvalen

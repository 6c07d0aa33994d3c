#pragma once
// Shows the wait cursor while a handler keeps the window busy. The window
// handles no messages meanwhile, so nothing sets the cursor back in between.
#include <windows.h>

namespace orvalen {

class WaitCursor {
public:
    WaitCursor() : previous_(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    ~WaitCursor() { ::SetCursor(previous_); }

private:
    HCURSOR previous_;
};

} // namespace orvalen

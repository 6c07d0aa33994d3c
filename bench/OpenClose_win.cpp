#include "OpenClose.h"

#include "Handles_win.h"
#include "WideText_win.h"

#include <windows.h>

namespace orvalen {

bool OpenAndClose(const std::u16string& path) {
    HANDLE opened = ::CreateFileW(AsWide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    const UniqueHandle file(opened);
    return true;
}

} // namespace orvalen

#include "UnreadableClip.h"

#include "Handles_win.h"
#include "WideText_win.h"

#include <windows.h>

#include <stdexcept>

namespace orvalen {

// Under Wine this process runs as root, whom file permissions do not stop;
// a handle that shares nothing stops every other opener on any host.
ClipCondition CheckClipWhileUnreadable(const std::u16string& path) {
    HANDLE opened = ::CreateFileW(AsWide(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold the clip open");
    const UniqueHandle holder(opened);
    return CheckClip(path).condition;
}

} // namespace orvalen

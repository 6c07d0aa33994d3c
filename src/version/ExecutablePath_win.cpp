#include "ExecutablePath.h"

#include "AppError.h"
#include "GrowingBuffer_win.h"

#include <windows.h>

namespace orvalen {

std::u16string ExecutablePath() {
    const auto path = TextOfGrowingBuffer([](wchar_t* buffer, DWORD size) {
        // GetModuleFileNameW gives no way to ask for the length: a path that
        // fills the whole buffer may be cut short, so ask for twice as much.
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer, size);
        return length == size ? size * 2 : length;
    });
    if (!path) throw AppError(ErrorKind::CallFailed, {}, u"GetModuleFileNameW", ::GetLastError());
    return *path;
}

} // namespace orvalen

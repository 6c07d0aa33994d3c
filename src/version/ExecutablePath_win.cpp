#include "ExecutablePath.h"

#include "AppError.h"
#include "SystemError_win.h"
#include "WideText.h"

#include <windows.h>

namespace orvalen {

std::u16string ExecutablePath() {
    // GetModuleFileNameW gives no way to ask for the length: a result that
    // fills the whole buffer may be cut short, so grow the buffer until the
    // path fits with room to spare.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) throw AppError(SystemErrorText(::GetLastError()));
        if (length < buffer.size()) return FromWide({buffer.data(), length});
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace orvalen

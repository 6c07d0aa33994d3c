#pragma once
#include <windows.h>

#include <string>

namespace orvalen {

// The system's message for a Win32 error code, without the trailing full
// stop and line break that FormatMessageW puts at its end.
std::u16string SystemErrorText(DWORD error);

} // namespace orvalen

#pragma once
#include "AppError.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace orvalen {

// The system's message for a Win32 error code, without the trailing full
// stop and line break that FormatMessageW puts at its end.
std::u16string SystemErrorText(DWORD error);

// "{operation} failed: {system text}": the system's message alone, such as
// "The parameter is incorrect", does not say which call it came from.
std::u16string FailedCallText(std::u16string_view operation, DWORD error);

// Cannot create file "{full path}". {system text}
AppError CannotCreateFileError(const std::u16string& path, DWORD error);

} // namespace orvalen

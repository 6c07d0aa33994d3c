#pragma once
#include "AppError.h"

#include <windows.h>

#include <string>

namespace orvalen {

// The system's message for a Win32 error code, without the trailing full
// stop and line break that FormatMessageW puts at its end.
std::u16string SystemErrorText(DWORD error);

// The absolute form of a path, as GetFullPathNameW gives it; the path itself
// when the system cannot form one.
std::u16string FullPathName(const std::u16string& path);

// Cannot create file "{full path}". {system text}
AppError CannotCreateFileError(const std::u16string& path, DWORD error);

} // namespace orvalen

#pragma once
// What the window says about an error: every AppError worded in one place.
#include "AppError.h"

#include <string>

namespace orvalen {

// The message for `error`, such as
//   Cannot create file "C:\Temp\Orvalen_20190718_173900". Access is denied
// with the system's text for its code, when it has one.
std::u16string ErrorText(const AppError& error);

} // namespace orvalen

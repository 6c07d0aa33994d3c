#pragma once
// What both front ends say about an error: every AppError worded in one
// place.
#include "AppError.h"

#include <string>

namespace orvalen {

// The message for `error`, such as
//   Cannot create file "C:\Temp\Orvalen_20190718_173900". Access is denied
// with the system's text for its code, when it has one.
std::u16string ErrorText(const AppError& error);

// The texts of the kinds that a refused Run words too, as ErrorText words
// them: ffmpeg.exe missing from `folder`, the target folder missing, a
// clip's date and time that is no date.
std::u16string FfmpegMissingText(const std::u16string& folder);
std::u16string TargetMissingText(const std::u16string& target);
std::u16string InvalidDateText(const std::u16string& date);

// The message for the exception being handled, for a front end's last
// catch, so that nothing ends the program unsaid: an AppError as ErrorText
// words it, any other exception by its what() (a fault of the program,
// such as an index out of range), anything else "Unknown exception". Call
// only inside a catch block.
std::u16string CurrentExceptionText();

} // namespace orvalen

#pragma once
// The program's one way of showing an error that leaves an event handler.
#include <windows.h>

#include <string>

namespace orvalen {

// The program's name: the executable's file name up to its first full stop,
// every character after the first in lower case ("Orvalen").
std::u16string ProgramTitle();

// The message as shown: one "." appended when the last character comes
// after "." in character-code order.
std::u16string ErrorDisplayText(std::u16string message);

// A modal box with the error icon and OK only, over `owner`.
void ShowErrorMessage(HWND owner, const std::u16string& message);

// Call inside a catch block: shows the exception being handled.
// AppError gives its own text, other standard exceptions their what().
void ShowCurrentException(HWND owner) noexcept;

} // namespace orvalen

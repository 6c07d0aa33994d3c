#pragma once
// The text of a window or control as the core's UTF-16 text.
#include <windows.h>

#include <string>

namespace orvalen {

std::u16string WindowText(HWND hwnd);
void SetText(HWND hwnd, const std::u16string& text);

// The text of the selected item of a drop-down list; empty when none is selected.
std::u16string SelectedComboText(HWND combo);

} // namespace orvalen

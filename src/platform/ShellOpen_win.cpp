/*
 * Turns the untyped owner into an HWND here, so that callers need no Windows header.
 */
#include "ShellOpen.h"

#include "WideText.h"

#include <windows.h>

#include <shellapi.h>

namespace orvalen {

void ShellOpen(void* owner, const std::u16string& target) {
    ::ShellExecuteW(static_cast<HWND>(owner), L"open", AsWide(target), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace orvalen

#include "ShellOpen.h"

#include "WideText.h"

#include <shellapi.h>
#include <windows.h>

namespace orvalen {

void ShellOpen(void* owner, const std::u16string& target) {
    ::ShellExecuteW(static_cast<HWND>(owner), L"open", AsWide(target), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace orvalen

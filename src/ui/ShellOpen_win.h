#pragma once
// Hands a file or an address to the shell with the verb "open".
#include <windows.h>

#include <string>

namespace orvalen {

// ShellExecuteW(owner, "open", target, no parameters, no folder,
// SW_SHOWNORMAL); returns at once. Gives 0 when the shell took the target,
// otherwise the system's error code for the shell's refusal.
DWORD ShellOpen(HWND owner, const std::u16string& target);

// Opens the merge script. A refusal raises AppError
//   Cannot start "{script path}". {system text}
void StartScript(HWND owner, const std::u16string& scriptPath);

} // namespace orvalen

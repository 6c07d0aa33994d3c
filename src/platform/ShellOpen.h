#pragma once
// Windows only: hands a file or address to the shell with the verb "open".
#include <string>

namespace orvalen {

// ShellExecuteW(owner, "open", target, no parameters, no folder,
// SW_SHOWNORMAL). Returns at once; the result is not examined.
// `owner` is the owning window's handle, or null.
void ShellOpen(void* owner, const std::u16string& target);

} // namespace orvalen

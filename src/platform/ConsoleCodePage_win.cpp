/*
 * Wraps the system's OEM code page identifier, asked for at each call.
 */
#include "ConsoleCodePage.h"

#include <windows.h>

namespace orvalen {

CodePage ConsoleCodePage() { return CodePage(::GetOEMCP()); }

} // namespace orvalen

#pragma once
// The code page in which the command interpreter reads a batch file: the
// console's (OEM) code page. Read by whoever runs the merge and handed to
// the planner, which reads nothing from the machine.
#include "CodePage.h"

namespace orvalen {

// GetOEMCP on Windows; hosts without an OEM code page read scripts as UTF-8.
CodePage ConsoleCodePage();

} // namespace orvalen

#pragma once
#include <string>

namespace orvalen {

// The full path of the running program's executable, of any length, with
// backslash separators. On Windows it is the path that the system reports for
// the process's main module.
std::u16string ExecutablePath();

} // namespace orvalen

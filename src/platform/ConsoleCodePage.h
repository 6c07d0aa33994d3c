#pragma once
// The code page in which the command interpreter reads a batch file.
#include <optional>
#include <string>
#include <string_view>

namespace orvalen {

// The text in the console's (OEM) code page, when every character of it has
// an exact counterpart there; nullopt when any would need a substitute.
// Hosts without an OEM code page read scripts as UTF-8 and always succeed.
std::optional<std::string> EncodeForConsole(std::u16string_view text);

} // namespace orvalen

#include "ConsoleCodePage.h"

#include "Utf.h"

namespace orvalen {

std::optional<std::string> EncodeForConsole(std::u16string_view text) { return ToUtf8(text); }

} // namespace orvalen

/*
 * Looks the variable up by its UTF-8 name and converts the value to UTF-16.
 */
#include "Environment.h"

#include "Utf.h"

#include <cstdlib>

namespace orvalen {

std::u16string GetEnvironmentText(std::u16string_view name) {
    const char* value = std::getenv(ToUtf8(name).c_str());
    return value != nullptr ? FromUtf8(value) : std::u16string();
}

} // namespace orvalen

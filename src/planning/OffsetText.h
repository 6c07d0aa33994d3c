#pragma once
#include <cstdint>
#include <string_view>

namespace orvalen {

// The hour offset as a signed integer: optional "+" or "-", then decimal
// digits, within 32 bits. Anything else raises AppError
// "'%s' is not a valid integer value".
std::int32_t StrToInt(std::u16string_view text);

} // namespace orvalen

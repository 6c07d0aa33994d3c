#pragma once
// The system's own text for an error code that an AppError carries: the
// Win32 message on Windows, strerror's on POSIX.
#include <cstdint>
#include <string>

namespace orvalen {

std::u16string SystemCodeText(std::uint32_t code);

} // namespace orvalen

#include "LogTail.h"

#include "Utf.h"

namespace orvalen {

std::u16string LastLineIn(std::string_view tail) {
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r'))
        tail.remove_suffix(1);
    const std::size_t lineStart = tail.find_last_of("\r\n");
    return FromUtf8(std::string(lineStart == std::string_view::npos ? tail : tail.substr(lineStart + 1)));
}

} // namespace orvalen

#include "HostPath.h"

#include "Utf.h"

namespace orvalen {

std::string ToHostPath(std::u16string_view path) {
    std::string host = ToUtf8(path);
    for (char& c : host) {
        if (c == '\\') c = '/';
    }
    return host;
}

} // namespace orvalen

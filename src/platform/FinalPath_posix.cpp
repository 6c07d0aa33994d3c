#include "FinalPath.h"

#include "HostPath_posix.h"

#include <cstdlib>
#include <memory>

namespace orvalen {

std::optional<std::u16string> FinalPath(const std::u16string& path) {
    // With no buffer, realpath allocates one of the length it needs.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(ToHostPath(path).c_str(), nullptr),
                                                               &std::free);
    if (!resolved) return std::nullopt;
    return FromHostPath(resolved.get());
}

} // namespace orvalen

#include "OpenClose.h"

#include "HostPath_posix.h"
#include "UniqueFd_posix.h"

#include <fcntl.h>

namespace orvalen {

bool OpenAndClose(const std::u16string& path) {
    const UniqueFd file(::open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC));
    return file.get() >= 0;
}

} // namespace orvalen

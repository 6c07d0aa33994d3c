#include "HostPath_posix.h"

#include "PathSeparators.h"
#include "Utf.h"

namespace orvalen {

std::string ToHostPath(std::u16string_view path) { return ToUtf8(WithSeparators(std::u16string(path), u'/')); }

} // namespace orvalen

/*
 * Leaves the whole conversion to PosixNames, so both directions keep one set of rules.
 */
#include "HostPath_posix.h"

#include "PosixNames.h"

namespace orvalen {

std::string ToHostPath(std::u16string_view path) { return ToPosixName(path); }

std::u16string FromHostPath(std::string_view path) { return FromPosixName(path); }

} // namespace orvalen

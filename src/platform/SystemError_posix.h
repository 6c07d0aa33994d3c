#pragma once
// POSIX only: the error texts that name a failed system call.
#include "AppError.h"

#include <string>

namespace orvalen {

// Cannot create file "{absolute host path}". {strerror text}
AppError CannotCreateFileError(const std::u16string& path, int error);

} // namespace orvalen

#include "AppError.h"

#include "Utf.h"

namespace orvalen {

AppError::AppError(std::u16string message) : std::runtime_error(ToUtf8(message)), message_(std::move(message)) {}

} // namespace orvalen

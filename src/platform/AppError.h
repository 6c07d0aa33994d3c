#pragma once
// The one exception type of the program. It carries the message that the
// user sees, exactly as the program words it, as UTF-16 text; what() gives
// the same text in UTF-8 for test output and logs of the host.
#include <stdexcept>
#include <string>

namespace orvalen {

class AppError : public std::runtime_error {
public:
    explicit AppError(std::u16string message);

    const std::u16string& Message() const noexcept { return message_; }

private:
    std::u16string message_;
};

} // namespace orvalen

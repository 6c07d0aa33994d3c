#pragma once
// Owners for the kernel handles the program opens.
#include <windows.h>

#include <memory>

namespace orvalen {

struct HandleCloser {
    void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};
// For handles whose "none" value is INVALID_HANDLE_VALUE, construct only
// after checking it: the owner treats any non-null value as open.
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct FindCloser {
    void operator()(HANDLE handle) const noexcept { ::FindClose(handle); }
};
using UniqueFindHandle = std::unique_ptr<void, FindCloser>;

} // namespace orvalen

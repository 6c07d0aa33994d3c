#include "FreeSpace.h"

#include "WideText_win.h"

#include <windows.h>

namespace orvalen {

std::optional<std::uint64_t> FreeSpace(const std::u16string& folder) {
    // The first value is what this user may write, within a disk quota;
    // the total free bytes could promise more than a write gets.
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(AsWide(folder), &available, nullptr, nullptr)) return std::nullopt;
    return std::uint64_t{available.QuadPart};
}

} // namespace orvalen

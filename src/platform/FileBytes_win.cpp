/*
 * Loads a whole file, or only its end, into a string sized from the open handle; the whole read
 * insists on getting every byte it sized, while the tail read keeps what one ReadFile call
 * delivers.
 */
#include "FileBytes.h"

#include "Handles_win.h"
#include "WideText_win.h"

#include <algorithm>

namespace orvalen {

std::optional<std::string> ReadFileBytes(const std::u16string& path) {
    // Sharing all three kinds of access lets the open succeed while another process holds the file
    // for writing, and lets others rename or delete it meanwhile.
    HANDLE raw = ::CreateFileW(AsWide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return std::nullopt;
    const UniqueHandle file(raw);
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        // ReadFile counts in 32 bits, so a large file is read in pieces of at most 1 GiB: one of
        // 2.5 GiB takes at least three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - got, 1u << 30));
        DWORD read = 0;
        // A file that got shorter meanwhile is not the file that was sized.
        if (!::ReadFile(file.get(), bytes.data() + got, chunk, &read, nullptr) || read == 0) return std::nullopt;
        got += read;
    }
    return bytes;
}

std::optional<std::string> ReadFileTail(const std::u16string& path, std::uint64_t tail) {
    HANDLE raw = ::CreateFileW(AsWide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return std::nullopt;
    const UniqueHandle file(raw);
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return std::nullopt;
    LARGE_INTEGER start;
    // Compared unsigned, so a huge tail does not turn negative; it is cast only when smaller than
    // the size, where it fits. A size of 100 and a tail of 30 start at 70.
    start.QuadPart = static_cast<std::uint64_t>(size.QuadPart) > tail ? size.QuadPart - static_cast<LONGLONG>(tail) : 0;
    if (!::SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN)) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size.QuadPart - start.QuadPart), '\0');
    DWORD read = 0;
    if (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return std::nullopt;
    // Drops the zero bytes at the end when fewer were read than sized.
    bytes.resize(read);
    return bytes;
}

} // namespace orvalen

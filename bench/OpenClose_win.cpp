/*
 * Opens a clip and closes it again, or walks its top-level boxes in between and reads the index
 * boxes whole. The walk goes from header to header by each box's length, and ReadAt places the
 * file pointer anew before every read, so the order of reads does not matter.
 */
#include "OpenClose.h"

#include "Handles_win.h"
#include "WideText_win.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace orvalen {

bool OpenAndClose(const std::u16string& path) {
    // Sharing all three ways lets the open succeed while another program has the clip open for
    // writing.
    HANDLE opened = ::CreateFileW(AsWide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    const UniqueHandle file(opened);
    return true;
}

namespace {

// ReadFile succeeds with fewer bytes at the end of the file, so a true result is not enough:
// callers compare the count in `got` as well.
bool ReadAt(HANDLE file, std::uint64_t offset, void* buffer, DWORD count, DWORD& got) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && ::ReadFile(file, buffer, count, &got, nullptr);
}

} // namespace

std::size_t ReadIndexBoxes(const std::u16string& path) {
    HANDLE opened = ::CreateFileW(AsWide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return 0;
    const UniqueHandle file(opened);
    LARGE_INTEGER fileSize;
    if (!::GetFileSizeEx(opened, &fileSize)) return 0;
    const auto size = static_cast<std::uint64_t>(fileSize.QuadPart);
    std::vector<unsigned char> box;
    std::size_t read = 0;
    for (std::uint64_t offset = 0; offset + 8 <= size;) {
        unsigned char header[16];
        DWORD got = 0;
        if (!ReadAt(opened, offset, header, sizeof header, got) || got < 8) return 0;
        std::uint64_t length = 0;
        for (int i = 0; i < 4; ++i)
            length = length << 8 | header[i];
        if (length == 1)
            for (int i = 8; i < 16; ++i)
                length = length << 8 | header[i];
        // The loop condition keeps the offset within the file, so the subtraction cannot wrap. A
        // length of 0 would never advance and stops here too.
        if (length < 8 || length > size - offset) return read;
        if (header[4] == 'm' && header[5] == 'o' && header[6] == 'o' && (header[7] == 'v' || header[7] == 'f')) {
            box.resize(length);
            if (!ReadAt(opened, offset, box.data(), static_cast<DWORD>(length), got) || got != length) return 0;
            ++read;
        }
        offset += length;
    }
    return read;
}

} // namespace orvalen

#pragma once
// Windows only: reads of an open file at offsets, for the MP4 readers'
// ReadAt.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orvalen {

// Reads through the handle's own file position, which starts at 0, and
// moves it only when a read starts elsewhere. A read at an offset given in
// an OVERLAPPED would spare that move, but Wine then reports a completion
// to its server on every read, a round trip as dear as opening the file;
// moving the position is a call Wine answers in the process, and on Windows
// a cheap one.
class ReadAtPosition {
public:
    explicit ReadAtPosition(HANDLE file) : file_(file) {}

    bool ReadAt(std::uint64_t offset, std::span<unsigned char> buffer) {
        if (offset != position_) {
            LARGE_INTEGER to;
            to.QuadPart = static_cast<LONGLONG>(offset);
            if (!::SetFilePointerEx(file_, to, nullptr, FILE_BEGIN)) return false;
            position_ = offset;
        }
        while (!buffer.empty()) {
            // One ReadFile takes at most a DWORD's count.
            const auto ask = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), std::size_t{1} << 30));
            DWORD got = 0;
            if (!::ReadFile(file_, buffer.data(), ask, &got, nullptr) || got == 0) {
                return false;
            }
            buffer = buffer.subspan(got);
            position_ += got;
        }
        return true;
    }

private:
    HANDLE file_;
    std::uint64_t position_ = 0;
};

} // namespace orvalen

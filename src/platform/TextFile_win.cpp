/*
 * Writes files through Win32 handles, from one block of bytes or piece by piece. Both public
 * functions first create or empty the file, then pass their bytes to WriteAll, which throws on
 * failure. The UniqueHandle lives in the calling function, so it outlasts every write made through
 * the sink.
 */
#include "TextFile.h"

#include "AppError.h"
#include "Handles_win.h"
#include "SystemError_win.h"
#include "WideText_win.h"

#include <algorithm>

namespace orvalen {
namespace {

UniqueHandle CreateNewFile(const std::u16string& path) {
    // While the handle is open, other programs may open the file for reading but not for writing.
    HANDLE raw = ::CreateFileW(AsWide(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) {
        throw CannotCreateFileError(path, ::GetLastError());
    }
    return UniqueHandle(raw);
}

void WriteAll(const UniqueHandle& file, const std::u16string& path, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile counts in a 32-bit DWORD, so a larger size must be capped before the cast.
        // With 1 GiB at most per call, 3 GiB take at least three rounds.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file.get(), bytes.data(), chunk, &written, nullptr) || written == 0) {
            throw AppError(ErrorKind::WriteFailed, path, u"WriteFile", ::GetLastError());
        }
        bytes.remove_prefix(written);
    }
}

} // namespace

void SaveFileBytes(const std::u16string& path, std::string_view bytes) {
    const UniqueHandle file = CreateNewFile(path);
    WriteAll(file, path, bytes);
}

void SaveFileInPieces(const std::u16string& path, const std::function<void(const FilePieces& sink)>& write) {
    const UniqueHandle file = CreateNewFile(path);
    write([&](std::string_view bytes) { WriteAll(file, path, bytes); });
}

} // namespace orvalen

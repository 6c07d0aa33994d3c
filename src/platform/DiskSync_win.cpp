#include "DiskSync.h"

#include "AppError.h"
#include "Handles_win.h"
#include "WideText_win.h"

namespace orvalen {
namespace {

// FlushFileBuffers needs a handle with write access; the file or folder
// stays open to every other reader and writer meanwhile (ffmpeg has closed
// its video, but a scanner may hold it). A folder opens only with backup
// semantics; flushing it writes its names (NTFS commits their log), as
// fsync does a folder on POSIX.
void Flush(const std::u16string& path, DWORD flags, bool folder) {
    const HANDLE raw =
        ::CreateFileW(AsWide(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, flags, nullptr);
    if (raw == INVALID_HANDLE_VALUE) throw AppError(ErrorKind::CallFailed, path, u"CreateFileW", ::GetLastError());
    const UniqueHandle handle(raw);
    if (::FlushFileBuffers(handle.get())) return;
    const DWORD error = ::GetLastError();
    // File systems that have no folder to flush (some network redirectors)
    // refuse the call as one they do not do.
    if (folder && (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED)) return;
    throw AppError(ErrorKind::CallFailed, path, u"FlushFileBuffers", error);
}

} // namespace

void SyncFileToDisk(const std::u16string& path) { Flush(path, FILE_ATTRIBUTE_NORMAL, false); }

void SyncFolderToDisk(const std::u16string& folder) { Flush(folder, FILE_FLAG_BACKUP_SEMANTICS, true); }

} // namespace orvalen

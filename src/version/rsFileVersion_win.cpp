#include "rsFileVersion.h"

#include "SystemLibrary_win.h"
#include "WideText_win.h"

#include <windows.h>

#include <vector>

namespace orvalen {
namespace {

// The three calls of version.dll, from the copy in the system folder. The
// program does not import them: version.dll is not one of the system's known
// DLLs, so an import would be looked up in the program's own folder first.
class VersionLibrary {
public:
    VersionLibrary() : module_(LoadSystemLibrary(L"version.dll")) {
        if (!module_) return;
        getFileVersionInfoSize_ = ModuleFunction<SizeFn>(module_.get(), "GetFileVersionInfoSizeW");
        getFileVersionInfo_ = ModuleFunction<InfoFn>(module_.get(), "GetFileVersionInfoW");
        verQueryValue_ = ModuleFunction<QueryFn>(module_.get(), "VerQueryValueW");
    }

    explicit operator bool() const { return getFileVersionInfoSize_ && getFileVersionInfo_ && verQueryValue_; }

    DWORD GetFileVersionInfoSizeW(LPCWSTR file, DWORD* handle) const { return getFileVersionInfoSize_(file, handle); }
    BOOL GetFileVersionInfoW(LPCWSTR file, DWORD handle, DWORD size, void* data) const {
        return getFileVersionInfo_(file, handle, size, data);
    }
    BOOL VerQueryValueW(const void* block, LPCWSTR subBlock, void** value, UINT* length) const {
        return verQueryValue_(block, subBlock, value, length);
    }

private:
    using SizeFn = DWORD(WINAPI*)(LPCWSTR, DWORD*);
    using InfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, void*);
    using QueryFn = BOOL(WINAPI*)(const void*, LPCWSTR, void**, UINT*);

    UniqueModule module_;
    SizeFn getFileVersionInfoSize_ = nullptr;
    InfoFn getFileVersionInfo_ = nullptr;
    QueryFn verQueryValue_ = nullptr;
};

} // namespace

bool TrsFileVersion::ReadVersionInfo(const std::u16string& sProgram, std::uint16_t* Major, std::uint16_t* Minor,
                                     std::uint16_t* Release, std::uint16_t* Build) {
    // Without the system's version.dll no file's version can be read.
    const VersionLibrary version;
    if (!version) return false;

    DWORD nHwnd = 0;
    const DWORD BufferSize = version.GetFileVersionInfoSizeW(AsWide(sProgram), &nHwnd);
    if (BufferSize == 0) return false;

    // The vector frees the buffer on every way out, an exception included;
    // failing to allocate it throws std::bad_alloc before anything changed.
    std::vector<BYTE> Buffer(BufferSize);
    if (!version.GetFileVersionInfoW(AsWide(sProgram), nHwnd, BufferSize, Buffer.data())) return false;

    VS_FIXEDFILEINFO* Info = nullptr;
    UINT InfoSize = 0;
    if (!version.VerQueryValueW(Buffer.data(), L"\\", reinterpret_cast<void**>(&Info), &InfoSize)) return false;

    if (Major) *Major = HIWORD(Info->dwFileVersionMS);
    if (Minor) *Minor = LOWORD(Info->dwFileVersionMS);
    if (Release) *Release = HIWORD(Info->dwFileVersionLS);
    if (Build) *Build = LOWORD(Info->dwFileVersionLS);
    return true;
}

} // namespace orvalen

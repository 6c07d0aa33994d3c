#include "rsFileVersion.h"

#include "WideText.h"

#include <windows.h>

#include <vector>

namespace orvalen {

bool TrsFileVersion::ReadVersionInfo(const std::u16string& sProgram, std::uint16_t* Major, std::uint16_t* Minor,
                                     std::uint16_t* Release, std::uint16_t* Build) {
    DWORD nHwnd = 0;
    const DWORD BufferSize = ::GetFileVersionInfoSizeW(AsWide(sProgram), &nHwnd);
    if (BufferSize == 0) return false;

    // The vector frees the buffer on every way out, an exception included;
    // failing to allocate it throws std::bad_alloc before anything changed.
    std::vector<BYTE> Buffer(BufferSize);
    if (!::GetFileVersionInfoW(AsWide(sProgram), nHwnd, BufferSize, Buffer.data())) return false;

    VS_FIXEDFILEINFO* Info = nullptr;
    UINT InfoSize = 0;
    if (!::VerQueryValueW(Buffer.data(), L"\\", reinterpret_cast<void**>(&Info), &InfoSize)) return false;

    if (Major) *Major = HIWORD(Info->dwFileVersionMS);
    if (Minor) *Minor = LOWORD(Info->dwFileVersionMS);
    if (Release) *Release = HIWORD(Info->dwFileVersionLS);
    if (Build) *Build = LOWORD(Info->dwFileVersionLS);
    return true;
}

} // namespace orvalen

#include "SystemLibrary_win.h"

#include "GrowingBuffer_win.h"
#include "WideText_win.h"

#include <string>

namespace orvalen {
namespace {

// kernel32 is loaded in every process, so looking into it loads nothing.
HMODULE Kernel32() { return ::GetModuleHandleW(L"kernel32.dll"); }

// The LOAD_LIBRARY_SEARCH_* flags came with SetDefaultDllDirectories and
// AddDllDirectory (Windows 8, and 7 and Vista with KB2533623); where they
// are missing, LoadLibraryExW rejects them.
bool HasSearchFlags() { return ::GetProcAddress(Kernel32(), "AddDllDirectory") != nullptr; }

} // namespace

void RestrictDllSearchToSystemFolder() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    const auto setDefault = ModuleFunction<SetDefaultDllDirectoriesFn>(Kernel32(), "SetDefaultDllDirectories");
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

UniqueModule LoadSystemLibrary(const wchar_t* name) {
    const auto folder =
        TextOfGrowingBuffer([](wchar_t* buffer, DWORD size) { return ::GetSystemDirectoryW(buffer, size); });
    if (!folder) return nullptr;
    const std::wstring path = AsWide(*folder) + std::wstring(L"\\") + name;
    // By its full path: a name alone would also match a module of the same
    // name that is already loaded, from wherever it came. The flags say where
    // the DLL's own imports come from: the system folder, before the program's.
    const DWORD flags = HasSearchFlags() ? LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_WITH_ALTERED_SEARCH_PATH;
    return UniqueModule(::LoadLibraryExW(path.c_str(), nullptr, flags));
}

} // namespace orvalen

#pragma once
// DLLs from the system folder only. The program is run from wherever it was
// unpacked, often a Downloads folder, and Windows looks for a DLL that is not
// one of its known DLLs in the program's own folder first: a file dropped
// there would run inside the program.
#include <windows.h>

#include <memory>
#include <type_traits>

namespace orvalen {

struct ModuleFreer {
    void operator()(HMODULE module) const noexcept { ::FreeLibrary(module); }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer>;

// Makes every later load by name in this process, the system's own DLLs'
// loads included, search the system folder only. Systems without
// SetDefaultDllDirectories (Vista, and 7 without its update) keep their
// default order; call it first thing, before anything is loaded.
void RestrictDllSearchToSystemFolder();

// Loads the DLL `name` (such as L"version.dll") from the system folder by
// its full path, never from the program's folder or the current one; null
// when that fails, with the system's error code in GetLastError.
UniqueModule LoadSystemLibrary(const wchar_t* name);

// A function of a loaded module as a pointer of its own type, or null.
template <class Function> Function ModuleFunction(HMODULE module, const char* name) {
    // GetProcAddress gives a generic function pointer; going through
    // void(*)() tells the compiler that the cast to the real type is meant.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

} // namespace orvalen

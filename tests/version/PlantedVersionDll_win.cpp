// A version.dll of the kind a web page can drop into a Downloads folder. It
// leaves the file "version.dll.loaded" beside itself the moment it is loaded,
// and "version.dll.called" when the program's own executable calls one of its
// functions (not a system DLL that imports it), so a test can tell whether a
// program resolved version.dll from its own folder. Its
// functions find no version information anywhere.
#include <windows.h>

namespace {

HINSTANCE self = nullptr;

void LeaveMarker(const wchar_t* suffix) {
    wchar_t path[MAX_PATH + 16] = {};
    const DWORD length = ::GetModuleFileNameW(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    ::lstrcatW(path, suffix);
    HANDLE marker = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker != INVALID_HANDLE_VALUE) ::CloseHandle(marker);
}

// Called with the return address of an exported function.
void NoteCall(void* returnAddress) {
    HMODULE caller = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCWSTR>(returnAddress), &caller);
    if (caller == ::GetModuleHandleW(nullptr)) LeaveMarker(L".called");
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        LeaveMarker(L".loaded");
    }
    return TRUE;
}

// Exported under the system's names by PlantedVersionDll_win.def, so that a
// program importing them loads this file in place of the system's.
DWORD WINAPI PlantedGetFileVersionInfoSizeW(LPCWSTR, LPDWORD handle) {
    NoteCall(__builtin_return_address(0));
    if (handle) *handle = 0;
    ::SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
}

BOOL WINAPI PlantedGetFileVersionInfoW(LPCWSTR, DWORD, DWORD, LPVOID) {
    NoteCall(__builtin_return_address(0));
    ::SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
}

BOOL WINAPI PlantedVerQueryValueW(LPCVOID, LPCWSTR, LPVOID*, PUINT) {
    NoteCall(__builtin_return_address(0));
    return FALSE;
}

} // extern "C"

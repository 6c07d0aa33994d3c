#include "ShellOpen_win.h"

#include "AppError.h"
#include "SystemError_win.h"
#include "WideText_win.h"

#include <shellapi.h>

namespace orvalen {
namespace {

// ShellExecuteW reports a refusal as a small number of its own; these are
// the system error codes that ShellExecuteExW gives for the same cases.
DWORD ErrorOfShellResult(INT_PTR result) {
    switch (result) {
    case 0:
        return ERROR_OUTOFMEMORY;
    case SE_ERR_SHARE:
        return ERROR_SHARING_VIOLATION;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC:
        return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
        return ERROR_DDE_FAIL;
    case SE_ERR_DLLNOTFOUND:
        return ERROR_DLL_NOT_FOUND;
    default: // file or path not found, access denied, bad format, out of memory
        return static_cast<DWORD>(result);
    }
}

} // namespace

DWORD ShellOpen(HWND owner, const std::u16string& target) {
    const auto result =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(owner, L"open", AsWide(target), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32 ? 0 : ErrorOfShellResult(result);
}

void StartScript(HWND owner, const std::u16string& scriptPath) {
    if (const DWORD error = ShellOpen(owner, scriptPath)) {
        throw AppError(ErrorKind::CannotStart, scriptPath, u"ShellExecuteW", error);
    }
}

} // namespace orvalen

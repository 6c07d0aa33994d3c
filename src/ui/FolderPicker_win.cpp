/*
 * Wraps the shell's open dialog as a folder picker that gives back text. Failed COM calls become
 * AppError through Check, while cancelling is an ordinary empty result. COM must be initialised on
 * the thread before a FolderPicker is built.
 */
#include "FolderPicker_win.h"

#include "AppError.h"
#include "WideText_win.h"

namespace orvalen {
namespace {

[[noreturn]] void ThrowComError(HRESULT hr) {
    throw AppError(ErrorKind::SystemRefused, {}, {}, static_cast<DWORD>(hr));
}

void Check(HRESULT hr) {
    if (FAILED(hr)) ThrowComError(hr);
}

std::optional<std::u16string> DisplayName(IShellItem& item, SIGDN kind) {
    wchar_t* raw = nullptr;
    // A failure here is no exception, so that Show can try the next kind of name.
    if (FAILED(item.GetDisplayName(kind, &raw)) || !raw) return std::nullopt;
    UniqueCoTaskText name(raw);
    return FromWide(name.get());
}

} // namespace

FolderPicker::FolderPicker() {
    Check(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                             reinterpret_cast<void**>(dialog_.Put())));
    Check(dialog_->SetOptions(FOS_PICKFOLDERS));
}

std::optional<PickedFolder> FolderPicker::Show(HWND owner) {
    HRESULT shown = dialog_->Show(owner);
    // Cancelling arrives as a failure code, so it is tested before Check, which would throw on it.
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
    Check(shown);
    ComPtr<IShellItem> item;
    Check(dialog_->GetResult(item.Put()));
    if (auto path = DisplayName(*item.Get(), SIGDN_FILESYSPATH)) return PickedFolder{std::move(*path), true};
    if (auto name = DisplayName(*item.Get(), SIGDN_NORMALDISPLAY)) return PickedFolder{std::move(*name), false};
    ThrowComError(E_FAIL);
}

} // namespace orvalen

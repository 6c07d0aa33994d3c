#pragma once
// The system's folder picker: the common item dialog picking folders.
#include "UiHandles_win.h"

#include <windows.h>

#include <shobjidl.h>

#include <optional>
#include <string>

namespace orvalen {

// What the user chose: a folder's file-system path, or, for a place that has
// none (a phone or camera on USB, a library), its display name.
struct PickedFolder {
    std::u16string text;
    bool isFileSystemPath = true;
};

class FolderPicker {
public:
    // Creates the dialog with FOS_PICKFOLDERS as its only option, which
    // replaces the dialog's defaults; no title, folder or filter is set.
    FolderPicker();

    // Modal over `owner`. The chosen folder; nullopt when the user cancels.
    std::optional<PickedFolder> Show(HWND owner);

private:
    ComPtr<IFileOpenDialog> dialog_;
};

} // namespace orvalen

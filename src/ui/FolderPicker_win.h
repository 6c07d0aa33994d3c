#pragma once
// The system's folder picker: the common item dialog picking folders.
#include "UiHandles_win.h"

#include <windows.h>

#include <shobjidl.h>

#include <optional>
#include <string>

namespace orvalen {

class FolderPicker {
public:
    // Creates the dialog with FOS_PICKFOLDERS as its only option, which
    // replaces the dialog's defaults; no title, folder or filter is set.
    FolderPicker();

    // Modal over `owner`. The chosen folder's file-system path, or its display
    // name for a place that has none; nullopt when the user cancels.
    std::optional<std::u16string> Show(HWND owner);

private:
    ComPtr<IFileOpenDialog> dialog_;
};

} // namespace orvalen

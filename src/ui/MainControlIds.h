#pragma once
// Control identifiers of the main window. Besides the window itself, the
// test driver uses them to find the controls it drives.

namespace orvalen {

enum MainControlId : int {
    kIdLabel1 = 101,
    kIdLabel2,
    kIdTimez,
    kIdLabel3,
    kIdLabel4,
    kIdLabel5,
    kIdSourceDirectory,
    kIdButton1,
    kIdSourceFiles,
    kIdTimezone,
    kIdTargetDirectory,
    kIdButton2,
    kIdButton3,
    // The row under the link that reports long work and stops it.
    kIdStatusText,
    kIdProgressBar,
    kIdCancelButton,
    // The longest video, beside the offset.
    kIdLongestVideoLabel,
    kIdLongestVideo,
};

// The window class name of the main window.
inline constexpr wchar_t kMainWindowClass[] = L"TMainFrm";

} // namespace orvalen

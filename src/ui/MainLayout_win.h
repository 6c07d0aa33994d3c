#pragma once
// The main window's layout: one table of the controls with their rectangles
// in pixels at 96 dpi, and the one function that applies it at a given DPI.
#include "GmtOffsets.h"
#include "LongestVideo.h"
#include "MainRtn.h"

#include <windows.h>

#include <array>

namespace orvalen {

struct ControlLayout {
    HWND TMainFrm::*control;
    int id;
    const wchar_t* className;
    const wchar_t* text;
    DWORD style;
    DWORD exStyle;
    int left, top, width, height; // client pixels at 96 dpi
    bool linkFont;                // its own blue underlined font instead of the window's
    bool fitsText;                // a label: its width follows its text
};

// In the order in which the window holds the controls: the labels first,
// then the focusable controls in tab order. The order of creation is the
// z-order, which is what Tab walks.
extern const std::array<ControlLayout, 18> kMainLayout;

inline constexpr int kClientWidth = 482;
// The designed 347, and a row under the link for the progress of long work
// and for what a search found.
inline constexpr int kClientHeight = 422;
inline constexpr int kFontHeight = 11; // character height
inline constexpr wchar_t kFontFace[] = L"Tahoma";
inline constexpr int kListItemHeight = 13;
inline constexpr int kDropDownCount = 8; // items shown at most when a drop-down list opens

// The camera's offset from GMT selected in the window's list of them, which
// shows kGmtOffsets in their order with kDefaultGmtOffset selected at start.
GmtOffset SelectedGmtOffset(HWND combo);

// The longest videos offered, in the order of the list; the first, no
// limit, is selected at start, and none is kept between starts.
struct LongestVideoChoice {
    const wchar_t* text;
    LongestVideo longest;
};
extern const std::array<LongestVideoChoice, 4> kLongestVideoChoices;

// The longest video selected in the window's list of them.
LongestVideo SelectedLongestVideo(HWND combo);

// Creates every control of the table as a child of `parent`, with its text
// and settings, and stores its handle in `form`.
void CreateControls(TMainFrm& form, HWND parent);

struct LayoutFonts {
    UniqueFont text;
    UniqueFont link;
};

// Scales the whole layout to `dpi`: new fonts, every control at its rect.
// The caller keeps the returned fonts for as long as the controls use them.
LayoutFonts ApplyLayout(const TMainFrm& form, UINT dpi);

// The window rectangle, at the window's present position, whose client
// area is the layout's at `dpi`.
void SizeWindowToLayout(HWND hwnd, UINT dpi);

} // namespace orvalen

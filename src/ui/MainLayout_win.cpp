/*
 * Builds the window's child controls from one constant table, scales them to a DPI and reads back
 * what two drop-down lists have selected. CreateControls makes the controls at their 96 dpi sizes,
 * stores each handle in the form through the table's member pointer and fills the lists.
 * ApplyLayout finds the controls through those same pointers, so it must run after CreateControls,
 * and it can run again whenever the DPI changes. The lists are filled in the order of constant
 * arrays, so a selected index leads straight back to its array entry. SizeWindowToLayout sizes
 * only the outer window and touches no control.
 */
#include "MainLayout_win.h"

#include "AppError.h"
#include "AppInfo.h"
#include "Dpi_win.h"
#include "MainControlIds.h"
#include "Utf.h"
#include "WideText_win.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

namespace orvalen {
namespace {

constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
// A label that shows its access key, underlined.
constexpr DWORD kKeyLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// LBS_NOINTEGRALHEIGHT keeps the list at the table's height; without it the box would shrink to a
// whole number of rows, as 150 pixels hold 11 rows of 13 and a part of one.
constexpr DWORD kListBox = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
// Word-wrapped over three lines: the texts about a search that found
// nothing are long.
constexpr DWORD kStatusText = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
// Shown only while the clips are checked.
constexpr DWORD kProgressBar = WS_CHILD | PBS_SMOOTH;
// Enabled only while work runs, so that Tab passes it when idle.
constexpr DWORD kCancelButton = kButton | WS_DISABLED;
// Without CBS_SORT on purpose of the index lookup: the rows must stay in the order in which they
// are added.
constexpr DWORD kDropDownList = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

UniqueFont CreateTextFont(UINT dpi, bool underline) {
    // The negative height asks for the character height without internal leading; a positive one
    // would mean the whole cell and give smaller letters.
    HFONT font =
        ::CreateFontW(-Scale(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, underline, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kFontFace);
    if (!font) throw AppError(ErrorKind::OutOfResources, {});
    return UniqueFont(font);
}

// Measures the control's present text on one line in `font`, in pixels that are already at the
// font's DPI, so the result must not be scaled again.
int TextWidth(HWND control, HFONT font) {
    int length = ::GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ::GetWindowTextW(control, text.data(), length + 1);
    HDC dc = ::GetDC(control);
    // A DC from GetDC does not carry the font set with WM_SETFONT, so the font is selected here,
    // and the previous one put back before the DC is released.
    HGDIOBJ previous = ::SelectObject(dc, font);
    // DT_CALCRECT draws nothing and only widens `bounds` to the text. With DT_NOPREFIX an
    // ampersand counts as a character, so a label with an access key measures wider by it.
    RECT bounds{};
    ::DrawTextW(dc, text.c_str(), length, &bounds, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, previous);
    ::ReleaseDC(control, dc);
    return bounds.right - bounds.left;
}

// A drop-down list's closed height follows from its font; the item height
// of its selection field (index -1) is set so that it matches the table.
// Systems differ in how the field's height follows from that value (Wine's
// reads back 2 more than was set), so the result is measured and the set
// value corrected by what is still missing.
void FitSelectionFieldHeight(HWND combo, int wanted) {
    LRESULT itemHeight = ::SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    if (itemHeight == CB_ERR) return;
    // Each pass measures before it corrects, and at most three corrections are made, so a control
    // that never reaches the height cannot hold the loop.
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT rect{};
        ::GetWindowRect(combo, &rect);
        int difference = wanted - (rect.bottom - rect.top);
        // With 21 wanted, 24 measured and an item height of 16, the difference is -3 and 13 is set
        // next. A correction that would bring the item height to zero or below is not sent.
        if (difference == 0 || itemHeight + difference <= 0) return;
        // The sum is kept here instead of being read back, since the control may report another
        // value than the one set.
        itemHeight += difference;
        ::SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight);
    }
}

} // namespace

// After the two styles come left, top, width, height, linkFont and fitsText. The count is part of
// the type, here and in the header: a row removed without lowering it leaves a zeroed entry at the
// end, which the loops over the table would still visit.
const std::array<ControlLayout, 18> kMainLayout = {{
    {&TMainFrm::Label1, kIdLabel1, WC_STATICW, L"Source Directory containing Veyo captured files/folders", kLabel, 0, 8,
     0, 250, 13, false, true},
    {&TMainFrm::Label2, kIdLabel2, WC_STATICW, L"Files Collected", kLabel, 0, 8, 48, 68, 13, false, true},
    {&TMainFrm::Timez, kIdTimez, WC_STATICW, L"Timezone: GMT", kLabel, 0, 8, 226, 73, 13, false, true},
    // On the offset's line, its list in the column of the buttons.
    {&TMainFrm::longestVideoLabel, kIdLongestVideoLabel, WC_STATICW, L"&Longest video:", kKeyLabel, 0, 288, 226, 75, 13,
     false, true},
    {&TMainFrm::Label3, kIdLabel3, WC_STATICW, L"Target Directory can store merged files", kLabel, 0, 8, 248, 188, 13,
     false, true},
    {&TMainFrm::Label4, kIdLabel4, WC_STATICW, kCreditsLine, kLabel, 0, 8, 307, 318, 13, false, true},
    {&TMainFrm::Label5, kIdLabel5, WC_STATICW, kHomePageAddress, kLabel | SS_NOTIFY, 0, 8, 326, 266, 13, true, true},
    {&TMainFrm::progressBar, kIdProgressBar, PROGRESS_CLASSW, L"", kProgressBar, 0, 8, 348, 353, 21, false, false},
    {&TMainFrm::statusText, kIdStatusText, WC_STATICW, L"", kStatusText, 0, 8, 376, 457, 39, false, false},
    {&TMainFrm::eSourceDirectory, kIdSourceDirectory, WC_EDITW, L"", kEdit, WS_EX_CLIENTEDGE, 8, 19, 353, 21, false,
     false},
    {&TMainFrm::Button1, kIdButton1, WC_BUTTONW, L"&Browse", kButton, 0, 368, 16, 97, 25, false, false},
    {&TMainFrm::listSourceFiles, kIdSourceFiles, WC_LISTBOXW, L"", kListBox, WS_EX_CLIENTEDGE, 8, 67, 457, 150, false,
     false},
    {&TMainFrm::cbTimezone, kIdTimezone, WC_COMBOBOXW, L"", kDropDownList, 0, 88, 223, 49, 21, false, false},
    {&TMainFrm::longestVideo, kIdLongestVideo, WC_COMBOBOXW, L"", kDropDownList, 0, 368, 223, 97, 21, false, false},
    {&TMainFrm::eTargetDirectory, kIdTargetDirectory, WC_EDITW, L"", kEdit, WS_EX_CLIENTEDGE, 8, 264, 353, 21, false,
     false},
    {&TMainFrm::Button2, kIdButton2, WC_BUTTONW, L"&Browse", kButton, 0, 368, 264, 97, 25, false, false},
    {&TMainFrm::Button3, kIdButton3, WC_BUTTONW, L"&Run", kButton, 0, 368, 295, 97, 25, false, false},
    {&TMainFrm::cancelButton, kIdCancelButton, WC_BUTTONW, L"Cancel", kCancelButton, 0, 368, 346, 97, 25, false, false},
}};

const std::array<LongestVideoChoice, 4> kLongestVideoChoices = {{
    {L"No limit", LongestVideo::NoLimit},
    {L"15 minutes", LongestVideo::QuarterHour},
    {L"1 hour", LongestVideo::Hour},
    {L"1 day", LongestVideo::Day},
}};

// CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected; that or an index past the
// array yields the default offset.
GmtOffset SelectedGmtOffset(HWND combo) {
    const LRESULT selected = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (selected < 0 || static_cast<std::size_t>(selected) >= kGmtOffsets.size()) return kGmtOffsets[kDefaultGmtOffset];
    return kGmtOffsets[static_cast<std::size_t>(selected)];
}

// Index 2 gives LongestVideo::Hour; no selection or an index out of range gives NoLimit, the same
// as the first row.
LongestVideo SelectedLongestVideo(HWND combo) {
    const LRESULT selected = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (selected < 0 || static_cast<std::size_t>(selected) >= kLongestVideoChoices.size()) return LongestVideo::NoLimit;
    return kLongestVideoChoices[static_cast<std::size_t>(selected)].longest;
}

void CreateControls(TMainFrm& form, HWND parent) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    for (const ControlLayout& layout : kMainLayout) {
        // For a child window the menu parameter carries the control's id, which comes back in
        // WM_COMMAND and is what TMainFrm::Command switches on.
        HWND control = ::CreateWindowExW(layout.exStyle, layout.className, layout.text, layout.style, layout.left,
                                         layout.top, layout.width, layout.height, parent,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)), instance, nullptr);
        if (!control) {
            // Read before the message is put together, because the calls made for that could
            // change the thread's last error.
            const DWORD error = ::GetLastError();
            throw AppError(ErrorKind::CallFailed,
                           u"the " + FromWide(layout.className) + u" control " + Ascii(std::to_string(layout.id)),
                           u"CreateWindowExW", error);
        }
        form.*layout.control = control;
    }
    for (const GmtOffset& offset : kGmtOffsets) {
        // CB_ADDSTRING reads up to a terminating null, which this string has. The list keeps its
        // own copy of the text, so the string may go at the end of each pass.
        const std::u16string text(offset.text);
        ::SendMessageW(form.cbTimezone, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(AsWide(text)));
    }
    ::SendMessageW(form.cbTimezone, CB_SETCURSEL, kDefaultGmtOffset, 0);
    for (const LongestVideoChoice& choice : kLongestVideoChoices) {
        ::SendMessageW(form.longestVideo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.text));
    }
    ::SendMessageW(form.longestVideo, CB_SETCURSEL, 0, 0);
}

LayoutFonts ApplyLayout(const TMainFrm& form, UINT dpi) {
    // Both fonts are made before any control is touched: if either fails, the exception leaves the
    // controls on the fonts they had.
    LayoutFonts fonts{CreateTextFont(dpi, false), CreateTextFont(dpi, true)};
    for (const ControlLayout& layout : kMainLayout) {
        HWND control = form.*layout.control;
        HFONT font = layout.linkFont ? fonts.link.get() : fonts.text.get();
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // For a label that fits its text, the table's width serves only until this first layout;
        // the measured width replaces it.
        int width = layout.fitsText ? TextWidth(control, font) : Scale(layout.width, dpi);
        int height = Scale(layout.height, dpi);
        if (control == form.cbTimezone || control == form.longestVideo) {
            // The height given to a drop-down list is that of its open list,
            // which shows up to kDropDownCount items.
            const auto items = static_cast<int>(::SendMessageW(control, CB_GETCOUNT, 0, 0));
            // For the longest video at 96 dpi, 21 + 4 * 13 + 2 gives 75; a list of more than 8
            // rows stops at 21 + 8 * 13 + 2 = 127. The rows are counted in the control, so the
            // lists must be filled before the layout is applied.
            int dropped = height + std::min(items, kDropDownCount) * Scale(kListItemHeight, dpi) + 2;
            ::MoveWindow(control, Scale(layout.left, dpi), Scale(layout.top, dpi), width, dropped, TRUE);
            // Comes after WM_SETFONT, since the closed height follows from the font, and gets the
            // closed height, not `dropped`.
            FitSelectionFieldHeight(control, height);
        } else {
            ::MoveWindow(control, Scale(layout.left, dpi), Scale(layout.top, dpi), width, height, TRUE);
        }
    }
    // A font change resets the item height of the list box; set it after.
    ::SendMessageW(form.listSourceFiles, LB_SETITEMHEIGHT, 0, Scale(kListItemHeight, dpi));
    return fonts;
}

void SizeWindowToLayout(HWND hwnd, UINT dpi) {
    RECT client{0, 0, Scale(kClientWidth, dpi), Scale(kClientHeight, dpi)};
    // The frame's thickness depends on the window's styles, so they are read from the window
    // itself.
    auto style = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE));
    auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    // Only the differences of the edges are used below; SWP_NOMOVE makes the call ignore the
    // position 0, 0.
    RECT frame = WindowRectForClient(client, style, exStyle, dpi);
    ::SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace orvalen

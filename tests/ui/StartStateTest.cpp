// The window as it opens: texts, defaults, settings, rects at 96 dpi, tab order.
#include "MainControlIds.h"
#include "RegistryValue.h"
#include "UiDriver.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cwctype>

using namespace uitest;
using namespace orvalen;

namespace {

class StartState : public ::testing::Test {
protected:
    StartState() : orvalen_(FreshFolder(L"start-cwd"), FreshFolder(L"start-temp")) {}
    HWND Control(int id) { return orvalen_.Control(id); }
    OrvalenProcess orvalen_;
};

LONG_PTR Style(HWND hwnd) { return ::GetWindowLongPtrW(hwnd, GWL_STYLE); }

// The user's Videos folder as the system names it for a new profile.
std::wstring VideosFolder() {
    wchar_t profile[MAX_PATH] = {};
    DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(profile, length) + L"\\Videos";
}

// The extent of a label's text in Tahoma of the given character height.
int TextExtent(const std::wstring& text, int characterHeight) {
    HFONT font =
        ::CreateFontW(-characterHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);
    ::DeleteObject(font);
    return extent.cx;
}

} // namespace

TEST_F(StartState, ShowsTheDefaultsOfTheLayout) {
    EXPECT_EQ(Text(orvalen_.Main()), L"Orvalen v1.0.0");
    EXPECT_EQ(Text(Control(kIdSourceDirectory)), L"");
    EXPECT_TRUE(ListItems(Control(kIdSourceFiles)).empty());
    EXPECT_EQ(ComboSelectedText(Control(kIdTimezone)), L"+9");
    EXPECT_EQ(ComboItems(Control(kIdTimezone)),
              (std::vector<std::wstring>{L"+12", L"+11", L"+10", L"+9", L"+8",  L"+7",  L"+6", L"+5", L"+4",
                                         L"+3",  L"+2",  L"+1",  L"+0", L"-1",  L"-2",  L"-3", L"-4", L"-5",
                                         L"-6",  L"-7",  L"-8",  L"-9", L"-10", L"-11", L"-12"}));
    // The longest video: no limit at start, never kept from an earlier start.
    EXPECT_EQ(ComboSelectedText(Control(kIdLongestVideo)), L"No limit");
    EXPECT_EQ(ComboItems(Control(kIdLongestVideo)),
              (std::vector<std::wstring>{L"No limit", L"15 minutes", L"1 hour", L"1 day"}));
    EXPECT_FALSE(VideosFolder().empty());
    EXPECT_EQ(Text(Control(kIdTargetDirectory)), VideosFolder());

    EXPECT_EQ(Text(Control(kIdLabel1)), L"Source Directory containing Veyo captured files/folders");
    EXPECT_EQ(Text(Control(kIdLabel2)), L"Files Collected");
    EXPECT_EQ(Text(Control(kIdTimez)), L"Timezone: GMT");
    EXPECT_EQ(Text(Control(kIdLongestVideoLabel)), L"&Longest video:");
    EXPECT_EQ(Text(Control(kIdLabel3)), L"Target Directory can store merged files");
    std::wstring credits = Text(Control(kIdLabel4));
    EXPECT_NE(credits.find(L"the Orvalen project"), std::wstring::npos) << credits;
    EXPECT_NE(credits.find(L"MIT License"), std::wstring::npos) << credits;
    EXPECT_EQ(Text(Control(kIdLabel5)), L"https://orvalen.github.io/");
    EXPECT_EQ(Text(Control(kIdButton1)), L"&Browse");
    EXPECT_EQ(Text(Control(kIdButton2)), L"&Browse");
    EXPECT_EQ(Text(Control(kIdButton3)), L"&Run");

    // "L" is the longest video's key alone: no other control's text has it.
    for (int id = kIdLabel1; id <= kIdLongestVideo; ++id) {
        if (id == kIdLongestVideoLabel) continue;
        std::wstring text = Text(Control(id));
        for (wchar_t& c : text)
            c = static_cast<wchar_t>(std::towupper(c));
        EXPECT_EQ(text.find(L"&L"), std::wstring::npos) << id;
    }

    // The keyboard starts in the first control of the tab order.
    EXPECT_EQ(orvalen_.Focus(), Control(kIdSourceDirectory));
}

TEST_F(StartState, HasAFixedDialogFrameAndTheControlSettings) {
    LONG_PTR style = Style(orvalen_.Main());
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(::GetWindowLongPtrW(orvalen_.Main(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME); // no icon in the title
    EXPECT_EQ(::GetMenu(orvalen_.Main()), nullptr);

    EXPECT_TRUE(Style(Control(kIdSourceDirectory)) & ES_READONLY);
    EXPECT_TRUE(Style(Control(kIdTargetDirectory)) & ES_READONLY);
    LONG_PTR list = Style(Control(kIdSourceFiles));
    EXPECT_FALSE(list & (LBS_SORT | LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
    EXPECT_EQ(::SendMessageW(Control(kIdSourceFiles), LB_GETITEMHEIGHT, 0, 0), 13);
    EXPECT_EQ(Style(Control(kIdTimezone)) & 0x3, CBS_DROPDOWNLIST);
    EXPECT_EQ(Style(Control(kIdLongestVideo)) & 0x3, CBS_DROPDOWNLIST);
    // Its label shows the access key underlined.
    EXPECT_FALSE(Style(Control(kIdLongestVideoLabel)) & SS_NOPREFIX);
    // No default button: none of the three is drawn or treated as one.
    for (int id : {kIdButton1, kIdButton2, kIdButton3})
        EXPECT_EQ(Style(Control(id)) & BS_TYPEMASK, BS_PUSHBUTTON);
}

// The window at 0, 0 with its client area and every control at its rect of
// the layout, scaled from 96 dpi to `dpi`. Labels size themselves to the
// text they finally show: each is at least as wide as its text, and ends
// before the control to its right or the window's edge.
static void ExpectLayoutAt(const OrvalenProcess& orvalen, int dpi) {
    auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, dpi, 96); };
    RECT window{};
    ::GetWindowRect(orvalen.Main(), &window);
    EXPECT_EQ(window.left, 0);
    EXPECT_EQ(window.top, 0);
    RECT client{};
    ::GetClientRect(orvalen.Main(), &client);
    EXPECT_EQ(client.right, scaled(482));
    // The designed 347, and a row for the progress of long work below.
    EXPECT_EQ(client.bottom, scaled(422));

    // A label's width is 0 in the table; `rightLimit` is where the next
    // thing on its line begins, at 96 dpi.
    struct Expected {
        int id;
        int left, top, width, height;
        int rightLimit;
    };
    const std::array<Expected, 18> layout = {{
        {kIdLabel1, 8, 0, 0, 13, 482},
        {kIdLabel2, 8, 48, 0, 13, 482},
        {kIdTimez, 8, 226, 0, 13, 88},
        {kIdLongestVideoLabel, 288, 226, 0, 13, 368},
        {kIdLabel3, 8, 248, 0, 13, 482},
        {kIdLabel4, 8, 307, 0, 13, 482},
        {kIdLabel5, 8, 326, 0, 13, 482},
        {kIdSourceDirectory, 8, 19, 353, 21, 0},
        {kIdButton1, 368, 16, 97, 25, 0},
        {kIdSourceFiles, 8, 67, 457, 150, 0},
        {kIdTimezone, 88, 223, 49, 21, 0},
        {kIdLongestVideo, 368, 223, 97, 21, 0},
        {kIdTargetDirectory, 8, 264, 353, 21, 0},
        {kIdButton2, 368, 264, 97, 25, 0},
        {kIdButton3, 368, 295, 97, 25, 0},
        {kIdProgressBar, 8, 348, 353, 21, 0},
        {kIdStatusText, 8, 376, 457, 39, 0},
        {kIdCancelButton, 368, 346, 97, 25, 0},
    }};
    for (const Expected& control : layout) {
        SCOPED_TRACE(control.id);
        HWND hwnd = orvalen.Control(control.id);
        RECT rect = RectInParent(hwnd);
        EXPECT_EQ(rect.left, scaled(control.left));
        EXPECT_EQ(rect.top, scaled(control.top));
        EXPECT_EQ(rect.bottom - rect.top, scaled(control.height));
        if (control.width == 0) {
            EXPECT_GE(rect.right - rect.left, TextExtent(Text(hwnd), scaled(11))) << "the text is cut off";
            EXPECT_LE(rect.right, scaled(control.rightLimit));
        } else {
            EXPECT_EQ(rect.right - rect.left, scaled(control.width));
        }
    }
    EXPECT_EQ(::SendMessageW(orvalen.Control(kIdSourceFiles), LB_GETITEMHEIGHT, 0, 0), scaled(13));
}

TEST_F(StartState, PlacesTheWindowAndEveryControlAt96Dpi) { ExpectLayoutAt(orvalen_, 96); }

// Wine takes the system DPI from the user's LogPixels when a program starts;
// the window, started at 144 dpi, scales its layout and fonts by 1.5.
TEST(Dpi, ScalesTheLayoutToTheDpiOfItsMonitor) {
    ScopedRegistryValue dpi(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", DWORD{144});
    OrvalenProcess orvalen(FreshFolder(L"dpi-cwd"), FreshFolder(L"dpi-temp"));
    ExpectLayoutAt(orvalen, 144);
}

// Moved to a monitor of another DPI, the window takes the rect that the
// system suggests and scales its layout and fonts again, and back.
// WM_DPICHANGED carries a pointer into the window's own process, so the
// suggested rect is written there first.
TEST(Dpi, ScalesAgainWhenItsMonitorChangesDpi) {
    OrvalenProcess orvalen(FreshFolder(L"dpi-change-cwd"), FreshFolder(L"dpi-change-temp"));
    ExpectLayoutAt(orvalen, 96);
    const HWND main = orvalen.Main();
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, orvalen.ProcessId());
    ASSERT_NE(process, nullptr);
    void* remote = ::VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(remote, nullptr);
    for (int dpi : {144, 96}) {
        SCOPED_TRACE(dpi);
        RECT suggested{0, 0, ::MulDiv(482, dpi, 96), ::MulDiv(422, dpi, 96)};
        ::AdjustWindowRectEx(&suggested, static_cast<DWORD>(::GetWindowLongPtrW(main, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(::GetWindowLongPtrW(main, GWL_EXSTYLE)));
        ::OffsetRect(&suggested, -suggested.left, -suggested.top);
        ASSERT_TRUE(::WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr));
        constexpr UINT kDpiChanged = 0x02E0; // WM_DPICHANGED
        ::SendMessageW(main, kDpiChanged, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote));
        RECT window{};
        ::GetWindowRect(main, &window);
        EXPECT_TRUE(::EqualRect(&window, &suggested));
        ExpectLayoutAt(orvalen, dpi);
    }
    ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    ::CloseHandle(process);
}

TEST_F(StartState, TabWalksTheControlsInTheirOrder) {
    const std::array<int, 8> order = {kIdSourceDirectory, kIdButton1,         kIdSourceFiles, kIdTimezone,
                                      kIdLongestVideo,    kIdTargetDirectory, kIdButton2,     kIdButton3};
    for (std::size_t i = 0; i < order.size(); ++i) {
        HWND next = ::GetNextDlgTabItem(orvalen_.Main(), Control(order[i]), FALSE);
        EXPECT_EQ(next, Control(order[(i + 1) % order.size()])) << i;
    }

    // The same with real keys, once round and one step back.
    orvalen_.Activate();
    ASSERT_TRUE(WaitUntil([&] { return orvalen_.Focus() == Control(kIdSourceDirectory); }));
    for (std::size_t i = 1; i <= order.size(); ++i) {
        PressKey(VK_TAB);
        HWND expected = Control(order[i % order.size()]);
        EXPECT_TRUE(WaitUntil([&] { return orvalen_.Focus() == expected; })) << i;
    }
    PressKey(VK_TAB, {VK_SHIFT});
    EXPECT_TRUE(WaitUntil([&] { return orvalen_.Focus() == Control(kIdButton3); }));
}

// The link opens the home page through the shell: with the https handler
// pointed at a stand-in browser for the test, the click hands it the
// address, and the window shows nothing of its own.
TEST_F(StartState, TheHomePageLinkOpensItsAddressWithTheShell) {
    std::wstring record = FreshFolder(L"link") + L"\\opened.txt";
    std::wstring command =
        L"\"" + HostPathFromEnvironment("ORVALEN_UI_KEEPER") + L"\" record \"" + record + L"\" \"%1\"";
    ScopedRegistryValue handler(HKEY_CLASSES_ROOT, L"https\\shell\\open\\command", L"", command);

    std::wstring target = Text(Control(kIdTargetDirectory));
    HWND link = Control(kIdLabel5);
    ::PostMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ::PostMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(WaitUntil([&] { return !ReadFileBytes(record).empty(); })) << "the address was not opened";
    EXPECT_EQ(ReadFileBytes(record), "https://orvalen.github.io/");
    orvalen_.Sync();
    EXPECT_EQ(orvalen_.FindMessageBox(), nullptr);
    EXPECT_FALSE(orvalen_.HasExited());
    EXPECT_EQ(Text(orvalen_.Main()), L"Orvalen v1.0.0");
    EXPECT_EQ(Text(Control(kIdTargetDirectory)), target);
}

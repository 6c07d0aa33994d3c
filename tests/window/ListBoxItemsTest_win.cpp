// The list box's items as texts, on a real list box of this process.
#include "AppError.h"
#include "ErrorTexts.h"
#include "ListBoxItems_win.h"
#include "Utf.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace orvalen {
namespace {

struct WindowDestroyer {
    void operator()(HWND hwnd) const noexcept { ::DestroyWindow(hwnd); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

UniqueWindow MakeListBox() {
    UniqueWindow listBox(::CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_HASSTRINGS, 0, 0, 200, 200, nullptr,
                                           nullptr, ::GetModuleHandleW(nullptr), nullptr));
    EXPECT_TRUE(listBox) << "error " << ::GetLastError();
    return listBox;
}

// Every item's text, in order.
std::vector<std::u16string> AllItems(const ListBoxItems& items) {
    std::vector<std::u16string> texts;
    for (int i = 0; i < items.Count(); ++i)
        texts.push_back(items.Item(i));
    return texts;
}

// The list box's own procedure, for the refusing one below to pass on to.
WNDPROC originalProc = nullptr;

// Knows the length of every item but refuses to give its text, as a list box
// does whose item went away between the two messages.
LRESULT CALLBACK RefusesText(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == LB_GETTEXT) return LB_ERR;
    return ::CallWindowProcW(originalProc, hwnd, message, wparam, lparam);
}

TEST(ListBoxItems, ReplaceAndReadBack) {
    UniqueWindow listBox = MakeListBox();
    ASSERT_TRUE(listBox);
    ListBoxItems items(listBox.get());
    const std::vector<std::u16string> texts{u"D:\\a\\2019Y07M18D08H\\39M00S.mp4", u"", u"\u00e9t\u00e9"};
    items.Replace(texts);
    EXPECT_EQ(AllItems(items), texts);
    items.Replace({});
    EXPECT_EQ(items.Count(), 0);
}

TEST(ListBoxItems, AnIndexOutOfBoundsIsAnError) {
    UniqueWindow listBox = MakeListBox();
    ASSERT_TRUE(listBox);
    ListBoxItems items(listBox.get());
    items.Replace({u"one"});
    try {
        items.Item(1);
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(ToUtf8(ErrorText(error)), "List index out of bounds (1)");
    }
}

TEST(ListBoxItems, ATextTheListBoxRefusesIsAnErrorNotALength) {
    UniqueWindow listBox = MakeListBox();
    ASSERT_TRUE(listBox);
    ListBoxItems items(listBox.get());
    items.Replace({u"one", u"two"});
    originalProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(listBox.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RefusesText)));
    try {
        items.Item(1);
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(ToUtf8(ErrorText(error)), "List index out of bounds (1)");
    }
}

// Emptied in steps from the end: a step whose time has passed still removes
// some items, always the last ones, and a step with time removes the rest.
TEST(ListBoxItems, RemoveFromEndTakesTheLastItemsFirst) {
    UniqueWindow listBox = MakeListBox();
    ASSERT_TRUE(listBox);
    ListBoxItems items(listBox.get());
    std::vector<std::u16string> texts;
    for (int i = 0; i < 2000; ++i)
        texts.push_back(u"clip " + Ascii(std::to_string(i)));
    items.Replace(texts);

    const std::size_t left = items.RemoveFromEnd(std::chrono::steady_clock::now() - std::chrono::seconds(1));
    ASSERT_GT(left, 0u);
    ASSERT_LT(left, texts.size());
    EXPECT_EQ(AllItems(items),
              std::vector<std::u16string>(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(left)));

    EXPECT_EQ(items.RemoveFromEnd(std::chrono::steady_clock::time_point::max()), 0u);
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(items.RemoveFromEnd(std::chrono::steady_clock::time_point::max()), 0u);
}

} // namespace
} // namespace orvalen

/*
 * Reads and fills a list box through its window messages, so the control itself holds the only
 * copy of the state used here. Replace does in one call what Clear followed by repeated Append
 * calls does in steps. The stepwise calls return where they stopped, and the caller passes that
 * index to the next Append. RedrawSuspended brackets a bulk change so that it costs one repaint.
 */
#include "ListBoxItems_win.h"

#include "AppError.h"
#include "Utf.h"
#include "WideText_win.h"

#include <algorithm>

namespace orvalen {

int ListBoxItems::Count() const { return static_cast<int>(::SendMessageW(listBox_, LB_GETCOUNT, 0, 0)); }

std::u16string ListBoxItems::Item(int index) const {
    const auto outOfBounds = [index] { return AppError(ErrorKind::NoListItem, Ascii(std::to_string(index))); };
    const LRESULT length = ::SendMessageW(listBox_, LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) throw outOfBounds();
    // One more than the length, because LB_GETTEXT also writes a terminating null.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = ::SendMessageW(listBox_, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    // LB_GETTEXT can fail where LB_GETTEXTLEN did not (the item went in
    // between); its LB_ERR is no length.
    if (copied == LB_ERR) throw outOfBounds();
    // Cut to the count really copied, since LB_GETTEXTLEN may report more than the text needs.
    return FromWide({text.data(), static_cast<std::size_t>(copied)});
}

void ListBoxItems::Replace(const std::vector<std::u16string>& items) {
    Replace(items.size(), [&items](std::size_t i) -> const std::u16string& { return items[i]; });
}

void ListBoxItems::Replace(std::size_t count, const ItemText& itemAt) {
    RedrawSuspended quiet(listBox_);
    Clear(count, itemAt);
    // A deadline that never passes, so Append runs to `count`.
    Append(0, count, itemAt, std::chrono::steady_clock::time_point::max());
}

void ListBoxItems::Clear(std::size_t count, const ItemText& itemAt) {
    ::SendMessageW(listBox_, LB_RESETCONTENT, 0, 0);
    // Each text counts with its terminating null: texts of 3 and 5 characters reserve (4 + 6) * 2
    // = 20 bytes.
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i)
        bytes += (itemAt(i).size() + 1) * sizeof(wchar_t);
    ::SendMessageW(listBox_, LB_INITSTORAGE, count, static_cast<LPARAM>(bytes));
}

namespace {

// The clock is read every so many items only: it costs more than an item.
constexpr std::size_t kItemsBetweenClockReads = 256;

} // namespace

std::size_t ListBoxItems::Append(std::size_t first, std::size_t count, const ItemText& itemAt,
                                 std::chrono::steady_clock::time_point until) {
    for (std::size_t i = first; i < count; ++i) {
        // The first clock read comes after 255 items, so a call whose deadline has already passed
        // still makes progress: from 0 it adds items 0 to 254 and returns 255.
        if ((i - first) % kItemsBetweenClockReads == kItemsBetweenClockReads - 1 &&
            std::chrono::steady_clock::now() >= until) {
            return i;
        }
        LRESULT added = ::SendMessageW(listBox_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(AsWide(itemAt(i))));
        if (added == LB_ERR || added == LB_ERRSPACE) throw AppError(ErrorKind::OutOfResources, {});
    }
    return count;
}

std::size_t ListBoxItems::RemoveFromEnd(std::chrono::steady_clock::time_point until) {
    int left = Count();
    for (std::size_t removed = 0; left > 0; ++removed) {
        if (removed % kItemsBetweenClockReads == kItemsBetweenClockReads - 1 &&
            std::chrono::steady_clock::now() >= until) {
            break;
        }
        --left;
        ::SendMessageW(listBox_, LB_DELETESTRING, static_cast<WPARAM>(left), 0);
    }
    // Count gives LB_ERR, which is -1, when the message fails; that becomes 0 here.
    return static_cast<std::size_t>(std::max(left, 0));
}

RedrawSuspended::RedrawSuspended(HWND control) : control_(control) { ::SendMessageW(control_, WM_SETREDRAW, FALSE, 0); }

// Turning redrawing on paints nothing by itself, hence the invalidation. As a destructor it also
// runs when Append throws.
RedrawSuspended::~RedrawSuspended() {
    ::SendMessageW(control_, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(control_, nullptr, TRUE);
}

} // namespace orvalen

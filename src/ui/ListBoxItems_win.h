#pragma once
// The items of a list box, seen as an ordered list of texts. The window keeps
// its clips itself and puts their paths in whole whenever they change (see
// TMainFrm::ReplaceClips).
#include <windows.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace orvalen {

class ListBoxItems {
public:
    explicit ListBoxItems(HWND listBox) : listBox_(listBox) {}

    int Count() const;
    std::u16string Item(int index) const;
    // Puts `items` in place of all present items, in their order. Redrawing is
    // off and the storage is reserved up front, so that 100,000 items go in
    // at once instead of one repaint and one reallocation per item.
    void Replace(const std::vector<std::u16string>& items);
    // The same for `count` items that `itemAt` gives by index, for a list
    // whose texts are part of something larger.
    using ItemText = std::function<const std::u16string&(std::size_t index)>;
    void Replace(std::size_t count, const ItemText& itemAt);

    // The same in steps, for a list too long to go in while the window
    // waits: Clear empties the list and reserves room for `count` items,
    // then each Append adds items from `first` on until `count` or until
    // `until` has passed, and gives the index of the next item to add.
    void Clear(std::size_t count, const ItemText& itemAt);
    std::size_t Append(std::size_t first, std::size_t count, const ItemText& itemAt,
                       std::chrono::steady_clock::time_point until);
    // Empties the list in steps: removes items from the last one on until
    // none is left or `until` has passed, and gives how many are left. Each
    // item removed from the end frees only itself, where emptying the list
    // at once, or destroying it full, frees every item in one message.
    std::size_t RemoveFromEnd(std::chrono::steady_clock::time_point until);

private:
    HWND listBox_;
};

// Turns off a control's redrawing for a scope, and repaints it at the end.
class RedrawSuspended {
public:
    explicit RedrawSuspended(HWND control);
    RedrawSuspended(const RedrawSuspended&) = delete;
    RedrawSuspended& operator=(const RedrawSuspended&) = delete;
    ~RedrawSuspended();

private:
    HWND control_;
};

} // namespace orvalen

#pragma once
// The filter over the found paths: removes every path that is not a clip
// path, keeping the order of the rest.
#include "ClipPath.h"

#include <string>
#include <vector>

namespace orvalen {

// For any list read and deleted by index, such as the window's list box:
// int Count() const, Item(int) giving a text that converts to
// std::u16string_view, and void Delete(int). The walk runs from the last
// item to the first, so a deletion never moves an item still to be looked
// at, and the list is changed in place without a copy.
template <class ItemList> void ValidateFileStructures(ItemList& items) {
    for (int i = items.Count() - 1; i >= 0; --i) {
        if (!IsClipPath(items.Item(i))) items.Delete(i);
    }
}

// The same result for a vector in one pass.
void ValidateFileStructures(std::vector<std::u16string>& items);

} // namespace orvalen

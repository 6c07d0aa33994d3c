/*
 * Erases in place each path that IsClipPath rejects.
 */
#include "ClipFilter.h"

#include "ClipPath.h"

namespace orvalen {

void ValidateFileStructures(std::vector<std::u16string>& items) {
    std::erase_if(items, [](const std::u16string& item) { return !IsClipPath(item); });
}

} // namespace orvalen

/*
 * Resolves the folder once and each link when asked, then compares the two by text.
 */
#include "LinkBounds.h"

#include "FinalPath.h"

namespace orvalen {

bool PathWithin(std::u16string_view path, std::u16string_view folder) {
    // An empty folder is a prefix of every path, and back() below needs at least one character.
    if (folder.empty() || !path.starts_with(folder)) return false;
    return path.size() == folder.size() || folder.back() == u'\\' || path[folder.size()] == u'\\';
}

LinkBounds::LinkBounds(const std::u16string& folder) : folder_(FinalPath(folder)) {}

bool LinkBounds::LeadsInside(const std::u16string& link) const {
    if (!folder_) return false;
    const std::optional<std::u16string> target = FinalPath(link);
    return !target || PathWithin(*target, *folder_);
}

} // namespace orvalen

#pragma once
// Which links below a folder stay inside it. A program that runs unattended
// over a folder that others can write must not read, through a link planted
// there, whatever its own user may read elsewhere; links between the
// folder's own parts (a camera's folder linked under another name) are
// followed as any folder is.
#include <optional>
#include <string>
#include <string_view>

namespace orvalen {

// Whether `path` is `folder` itself or lies below it, by whole path
// components (backslash separators): "C:\cams" holds "C:\cams\porch" but
// not "C:\cams-old". A folder that ends in a backslash, as a drive's root
// does, holds every path that begins with it. The texts are compared as
// they are, which suits two paths that one resolver spelled.
bool PathWithin(std::u16string_view path, std::u16string_view folder);

class LinkBounds {
public:
    // The folder's own place is resolved once, through any links that
    // lead to the folder itself.
    explicit LinkBounds(const std::u16string& folder);

    // Whether the link at `link` leads to the folder or to a place inside
    // it. A link that leads nowhere (dangling, or through a folder that
    // cannot be opened) is kept: nothing can be read through it, and
    // whoever opens it says why. When the folder's own place cannot be
    // resolved, no link can be shown to stay inside, and none is kept.
    bool LeadsInside(const std::u16string& link) const;

private:
    std::optional<std::u16string> folder_;
};

} // namespace orvalen

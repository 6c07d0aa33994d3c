/*
 * Appends a relative path to the working folder part by part, in the backslash form that the
 * program uses for paths on this host too.
 */
#include "AbsolutePath.h"

#include "HostPath_posix.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace orvalen {

std::u16string AbsolutePath(const std::u16string& path) {
    // A leading backslash marks a path as absolute in this form.
    if (path.empty() || path.front() == u'\\') return path;
    // getcwd with no buffer allocates one of the length it needs.
    const std::unique_ptr<char, decltype(&std::free)> working(::getcwd(nullptr, 0), &std::free);
    if (!working) return path;
    std::u16string absolute = FromHostPath(working.get());
    std::u16string_view rest = path;
    while (!rest.empty()) {
        const std::size_t slash = rest.find(u'\\');
        const std::u16string_view part = rest.substr(0, slash);
        // Doubled and trailing backslashes give empty parts, which are dropped as "." is.
        if (!part.empty() && part != u".") {
            // A working folder that already ends in a backslash gets no second one.
            if (absolute.empty() || absolute.back() != u'\\') absolute += u'\\';
            absolute += part;
        }
        if (slash == std::u16string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return absolute;
}

} // namespace orvalen

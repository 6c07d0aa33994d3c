#pragma once
// The program's paths use the backslash as separator on every host; the
// native file system of the POSIX build uses "/". One conversion serves both
// ways.
#include <string>

namespace orvalen {

// `path` with every "/" and every "\" replaced by `separator`.
inline std::u16string WithSeparators(std::u16string path, char16_t separator) {
    for (char16_t& c : path) {
        if (c == u'/' || c == u'\\') c = separator;
    }
    return path;
}

// The folder that holds `path`: the text before its last separator, "\\"
// or "/"; empty when it has none.
inline std::u16string FolderOf(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// The name of `path` without its folder: the text after its last
// separator, "\\" or "/"; the whole path when it has none.
inline std::u16string FileNameOf(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace orvalen

#pragma once
// The camera's clip layout written down once more, as a picture of the
// tail, to hold the planning code to: '#' stands for an ASCII digit, every
// other character for itself.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvalen::fuzz {

inline constexpr std::u16string_view kTailPicture = u"####Y##M##D##H\\##M##S.";
inline constexpr std::size_t kTailLength = 25;

inline std::u16string_view ReferenceTail(std::u16string_view path) {
    return path.size() > kTailLength ? path.substr(path.size() - kTailLength) : path;
}

inline bool ReferenceIsClipPath(std::u16string_view path) {
    const std::u16string_view tail = ReferenceTail(path);
    if (tail.size() < kTailPicture.size()) return false;
    for (std::size_t i = 0; i < kTailPicture.size(); ++i) {
        const bool fits = kTailPicture[i] == u'#' ? tail[i] >= u'0' && tail[i] <= u'9' : tail[i] == kTailPicture[i];
        if (!fits) return false;
    }
    return true;
}

// The runs of digits of the picture in their order: year, month, day,
// hour, minute, second, each the decimal value of its digits.
inline std::array<int, 6> ReferenceFields(std::u16string_view path) {
    const std::u16string_view tail = ReferenceTail(path);
    std::array<int, 6> fields{};
    std::size_t field = 0;
    for (std::size_t i = 0; i < kTailPicture.size(); ++i) {
        if (kTailPicture[i] != u'#') continue;
        fields[field] = fields[field] * 10 + (tail[i] - u'0');
        if (i + 1 < kTailPicture.size() && kTailPicture[i + 1] != u'#') ++field;
    }
    return fields;
}

// The camera name: of the path's backslash-separated components, the one
// that starts last at or before index L - 26 (0-based), which is the folder
// holding the hour folder when the path follows the layout.
inline std::u16string ReferenceCameraName(std::u16string_view path) {
    const std::ptrdiff_t limit = static_cast<std::ptrdiff_t>(path.size()) - 26;
    std::size_t start = 0;
    std::size_t component = 0;
    while (true) {
        if (static_cast<std::ptrdiff_t>(component) <= limit || component == 0) start = component;
        const std::size_t separator = path.find(u'\\', component);
        if (separator == std::u16string_view::npos) break;
        component = separator + 1;
    }
    const std::size_t end = path.find(u'\\', start);
    return std::u16string(
        path.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
}

} // namespace orvalen::fuzz

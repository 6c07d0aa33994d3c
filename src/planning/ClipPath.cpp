#include "ClipPath.h"

namespace orvalen {
namespace {

// Tail positions counted from 0 here (the layout counts them from 1).
constexpr std::size_t kDigitPositions[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 15, 16, 18, 19};

struct Mark {
    std::size_t position;
    char16_t character;
};
constexpr Mark kMarks[] = {{4, u'Y'},   {7, u'M'},  {10, u'D'}, {13, u'H'},
                           {14, u'\\'}, {17, u'M'}, {20, u'S'}, {21, u'.'}};

// The shortest tail that holds every checked position: up to the "." in
// front of the extension.
constexpr std::size_t kCheckedLength = 22;

int FieldValue(std::u16string_view tail, std::size_t first, std::size_t count) {
    int value = 0;
    for (std::size_t i = first; i < first + count; ++i)
        value = value * 10 + (tail[i] - u'0');
    return value;
}

} // namespace

bool IsNum(char16_t a) { return a >= u'0' && a <= u'9'; }

std::u16string_view ClipTail(std::u16string_view path) {
    return path.size() <= kClipTailLength ? path : path.substr(path.size() - kClipTailLength);
}

std::u16string_view CameraFolder(std::u16string_view path) {
    return path.substr(0, path.size() - ClipTail(path).size());
}

bool IsClipPath(std::u16string_view path) {
    std::u16string_view tail = ClipTail(path);
    if (tail.size() < kCheckedLength) return false;
    for (std::size_t position : kDigitPositions) {
        if (!IsNum(tail[position])) return false;
    }
    for (const Mark& mark : kMarks) {
        if (tail[mark.position] != mark.character) return false;
    }
    return true;
}

ClipStamp ReadClipStamp(std::u16string_view path) {
    std::u16string_view tail = ClipTail(path);
    return {FieldValue(tail, 0, 4),  FieldValue(tail, 5, 2),  FieldValue(tail, 8, 2),
            FieldValue(tail, 11, 2), FieldValue(tail, 15, 2), FieldValue(tail, 18, 2)};
}

std::u16string GetCameraName(std::u16string_view path) {
    // The character just in front of the tail is the separator in front of
    // the hour folder; the name ends at the last character before it, at
    // 1-based position L - 26, i.e. index L - 27.
    const std::ptrdiff_t length = static_cast<std::ptrdiff_t>(path.size());
    std::size_t start = 0;
    for (std::ptrdiff_t i = length - 27; i >= 0; --i) {
        if (path[static_cast<std::size_t>(i)] == u'\\') {
            start = static_cast<std::size_t>(i) + 1;
            break;
        }
    }
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    return std::u16string(path.substr(start, end - start));
}

} // namespace orvalen

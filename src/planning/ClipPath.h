#pragma once
// The camera's clip path layout: everything the program knows about a clip
// comes from the last 25 characters of its path, the hour folder's name and
// the clip file's name, e.g. ...\2019Y07M18D08H\39M00S.mp4.
// A character is one UTF-16 code unit on every host.
#include <cstddef>
#include <string>
#include <string_view>

namespace orvalen {

// The six values as the path spells them; no range test is made.
struct ClipStamp {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const ClipStamp&, const ClipStamp&) = default;
};

inline constexpr std::size_t kClipTailLength = 25;

// True for the ASCII digits "0".."9" only.
bool IsNum(char16_t a);

// The last 25 characters of the path, or the whole path when it is shorter.
std::u16string_view ClipTail(std::u16string_view path);

bool IsClipPath(std::u16string_view path);

// Only for paths that pass IsClipPath.
ClipStamp ReadClipStamp(std::u16string_view path);

// The camera's folder: the path without its hour folder and clip name (its
// last 25 characters), ending in the separator before them.
std::u16string_view CameraFolder(std::u16string_view path);

// The name of the folder that holds the hour folder; possibly empty.
std::u16string GetCameraName(std::u16string_view path);

} // namespace orvalen

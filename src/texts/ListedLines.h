#pragma once
// The lines of the window's messages: Windows' line break, and lists of
// which only the first ten are named, so that a card with hundreds of bad
// clips or folders does not give a box taller than the screen.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orvalen {

inline constexpr std::size_t kListedLines = 10;

std::u16string Number(std::size_t value);

// A CR LF, then `line`.
void AddLine(std::u16string& text, std::u16string_view line);

// The empty line after a heading, then line(i) for the first kListedLines
// of `count` items, then "and {m} more" when there are more.
void AddListedLines(std::u16string& text, std::size_t count, const std::function<std::u16string(std::size_t)>& line);

} // namespace orvalen

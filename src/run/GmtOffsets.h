#pragma once
// The camera's offsets from GMT that Orvalen offers, in whole hours: the
// window's list shows them in this order, and the console program's --gmt
// takes the same range. The offset names the videos (the local time of
// their first clip).
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace orvalen {

struct GmtOffset {
    std::u16string_view text; // as the list shows it and the planner reads it: "+9", "+0", "-5"
    int hours = 0;
};

inline constexpr std::array<GmtOffset, 25> kGmtOffsets{{
    {u"+12", 12}, {u"+11", 11},  {u"+10", 10},  {u"+9", 9},    {u"+8", 8},  {u"+7", 7},  {u"+6", 6},
    {u"+5", 5},   {u"+4", 4},    {u"+3", 3},    {u"+2", 2},    {u"+1", 1},  {u"+0", 0},  {u"-1", -1},
    {u"-2", -2},  {u"-3", -3},   {u"-4", -4},   {u"-5", -5},   {u"-6", -6}, {u"-7", -7}, {u"-8", -8},
    {u"-9", -9},  {u"-10", -10}, {u"-11", -11}, {u"-12", -12},
}};

// "+9", the offset chosen when nothing else is.
inline constexpr std::size_t kDefaultGmtOffset = 3;

// The offset of the table with that many hours; nothing when it offers
// none.
std::optional<GmtOffset> FindGmtOffset(int hours);

// An offset as a user types it: an optional sign and one or two digits
// ("+9", "-5", "0", "09"), one of the table's; nothing for anything else.
std::optional<GmtOffset> ReadGmtOffset(std::u16string_view text);

} // namespace orvalen

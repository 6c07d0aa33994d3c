#pragma once
// What the window says about the clips that Run leaves out.
#include "ClipCheck.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// The word the message gives for a condition: "missing", "empty",
// "unreadable", "damaged" ("intact" for an intact clip, which is never
// listed).
std::u16string_view ReasonWord(ClipCondition condition);

// The text of the question Run asks before it merges without the clips that
// are not intact, listed in list order; `total` counts every clip of the
// list. Lines are separated by CR LF, as Windows texts are:
//   {n} of {total} clips cannot be merged and will be left out:
//   (empty line)
//   {path} ({reason})      one line each for the first 10
//   and {m} more           when there are more
//   (empty line)
//   Press OK to merge the other clips.
std::u16string LeftOutMessage(const std::vector<LeftOutClip>& leftOut, std::size_t total);

// The error when every clip of the list is left out, with the same lines:
//   None of the {n} clips can be merged:
//   (empty line)
//   {path} ({reason})      one line each for the first 10
//   and {m} more           when there are more
std::u16string NoneMergeableMessage(const std::vector<LeftOutClip>& leftOut);

} // namespace orvalen

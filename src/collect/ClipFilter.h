#pragma once
// The filter over the found paths: removes every path that is not a clip
// path, keeping the order of the rest.
#include <string>
#include <vector>

namespace orvalen {

// Removes the items that are not clip paths, in one pass.
void ValidateFileStructures(std::vector<std::u16string>& items);

} // namespace orvalen

#pragma once
#include <string>
#include <string_view>

namespace orvalen {

// The variable's value as stored (no expansion, no trimming), of any length;
// the empty text when it is not set.
std::u16string GetEnvironmentText(std::u16string_view name);

} // namespace orvalen

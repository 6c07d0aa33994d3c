#pragma once
// The least any check that reads a clip costs: opening it for reading and
// closing it again, the way CheckClip opens it.
#include <string>

namespace orvalen {

// False when the file cannot be opened.
bool OpenAndClose(const std::u16string& path);

} // namespace orvalen

#pragma once
// The least any check that reads a clip costs: opening it for reading and
// closing it again, the way CheckClip opens it.
#include <cstddef>
#include <string>

namespace orvalen {

// False when the file cannot be opened.
bool OpenAndClose(const std::u16string& path);

// The least a check that reads a clip's index once costs: opening it,
// walking its top-level box headers (one read each), reading its "moov"
// box and every "moof" box whole (one read each) and closing it. The
// number of boxes read whole; 0 when the file cannot be opened or read.
std::size_t ReadIndexBoxes(const std::u16string& path);

} // namespace orvalen

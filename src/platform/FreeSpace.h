#pragma once
// The room left on the drive that holds a folder, so that a Run that would
// fill it is refused before anything is written.
#include <cstdint>
#include <optional>
#include <string>

namespace orvalen {

// The bytes that the user may still write on the volume that holds
// `folder` (quotas counted); nothing when the system does not tell (no such
// folder, a share that does not answer).
std::optional<std::uint64_t> FreeSpace(const std::u16string& folder);

} // namespace orvalen

#pragma once
// What the planning benchmark needs from the host besides the planner.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace orvalen {

// The floor: creates or replaces the file and writes the bytes with the
// host's plain calls, without any conversion or buffering of our own.
void PlainWriteFile(const std::filesystem::path& path, std::string_view bytes);

// The same for bytes made as they are written: each piece that `write`
// hands its sink is written before the sink returns.
using PlainPieces = std::function<void(std::string_view bytes)>;
void PlainWriteFile(const std::filesystem::path& path, const std::function<void(const PlainPieces& sink)>& write);

// The processor time the process has used so far, user and kernel, in
// seconds: on a shared machine the figure that other processes' load does
// not stretch.
double ProcessCpuSeconds();

// The most memory the process has had resident so far, in KiB.
std::uint64_t PeakResidentKiB();

} // namespace orvalen

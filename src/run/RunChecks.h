#pragma once
// What every group command needs, checked before a Run writes anything: a
// command that cannot work would otherwise fail in the script's console,
// after the window has closed.
#include <string>

namespace orvalen {

// In this order: ffmpeg.exe is a file in `curDir` (the very path that the
// commands use), then `targetDir` exists and is a folder. Raises AppError on
// the first that fails.
void CheckWhatCommandsNeed(const std::u16string& curDir, const std::u16string& targetDir);

} // namespace orvalen

/*
 * Checks the paths that a Run depends on and returns the first refusal, so a missing ffmpeg hides
 * a missing target.
 */
#include "RunChecks.h"

#include "RunFolderSystem.h"

namespace orvalen {

std::optional<RunRefusal> RefuseCommands(const std::u16string& ffmpeg, const std::u16string& target_dir) {
    if (!IsFile(ffmpeg)) return refused::NoFfmpeg{ffmpeg};
    return RefuseTarget(target_dir);
}

std::optional<RunRefusal> RefuseTarget(const std::u16string& target_dir) {
    if (!IsFolder(target_dir)) return refused::NoTarget{target_dir};
    return std::nullopt;
}

} // namespace orvalen

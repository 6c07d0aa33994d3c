#include "RunChecks.h"

#include "AppError.h"
#include "RunFolderSystem.h"

namespace orvalen {

std::optional<RunRefusal> RefuseCommands(const std::u16string& ffmpeg, const std::u16string& target_dir) {
    if (!IsFile(ffmpeg)) return refused::NoFfmpeg{ffmpeg};
    if (!IsFolder(target_dir)) return refused::NoTarget{target_dir};
    return std::nullopt;
}

void CheckWhatCommandsNeed(const std::u16string& curDir, const std::u16string& targetDir) {
    const std::optional<RunRefusal> refusal = RefuseCommands(curDir + u"\\ffmpeg.exe", targetDir);
    if (!refusal) return;
    if (std::holds_alternative<refused::NoFfmpeg>(*refusal)) throw AppError(ErrorKind::FfmpegMissing, curDir);
    throw AppError(ErrorKind::TargetMissing, targetDir);
}

} // namespace orvalen

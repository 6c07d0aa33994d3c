#include "RunChecks.h"

#include "AppError.h"
#include "RunFolderSystem.h"

namespace orvalen {

std::optional<RunRefusal> RefuseCommands(const std::u16string& ffmpeg, const std::u16string& target_dir) {
    if (!IsFile(ffmpeg)) return RunRefusal{.kind = RefusalKind::FfmpegMissing, .path = ffmpeg};
    if (!IsFolder(target_dir)) return RunRefusal{.kind = RefusalKind::TargetMissing, .path = target_dir};
    return std::nullopt;
}

void CheckWhatCommandsNeed(const std::u16string& curDir, const std::u16string& targetDir) {
    const std::optional<RunRefusal> refusal = RefuseCommands(curDir + u"\\ffmpeg.exe", targetDir);
    if (!refusal) return;
    if (refusal->kind == RefusalKind::FfmpegMissing) throw AppError(ErrorKind::FfmpegMissing, curDir);
    throw AppError(ErrorKind::TargetMissing, targetDir);
}

} // namespace orvalen

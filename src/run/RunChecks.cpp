#include "RunChecks.h"

#include "AppError.h"
#include "RunFolderSystem.h"

namespace orvalen {

void CheckWhatCommandsNeed(const std::u16string& curDir, const std::u16string& targetDir) {
    if (!IsFile(curDir + u"\\ffmpeg.exe")) {
        throw AppError(ErrorKind::FfmpegMissing, curDir);
    }
    if (!IsFolder(targetDir)) throw AppError(ErrorKind::TargetMissing, targetDir);
}

} // namespace orvalen

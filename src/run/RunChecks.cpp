#include "RunChecks.h"

#include "AppError.h"
#include "RunFolderSystem.h"

namespace orvalen {

void CheckWhatCommandsNeed(const std::u16string& curDir, const std::u16string& targetDir) {
    if (!IsFile(curDir + u"\\ffmpeg.exe")) {
        throw AppError(u"ffmpeg.exe was not found in \"" + curDir +
                       u"\". Copy ffmpeg.exe into that folder, or start Orvalen from the folder that holds it.");
    }
    if (!IsFolder(targetDir)) throw AppError(u"The target folder \"" + targetDir + u"\" does not exist.");
}

} // namespace orvalen

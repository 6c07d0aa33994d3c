#include "RefusalTexts.h"

#include "AppError.h"
#include "ErrorTexts.h"
#include "PathSeparators.h"
#include "RunTexts.h"

namespace orvalen {

std::u16string RefusalMessage(const RunRefusal& refusal) {
    switch (refusal.kind) {
    case RefusalKind::FfmpegMissing:
        // The window runs the ffmpeg.exe of its start folder and names the
        // folder.
        return ErrorText(AppError(ErrorKind::FfmpegMissing, FolderOf(refusal.path)));
    case RefusalKind::TargetMissing:
        return ErrorText(AppError(ErrorKind::TargetMissing, refusal.path));
    case RefusalKind::InvalidDate:
        return ErrorText(AppError(ErrorKind::InvalidDate, refusal.path));
    case RefusalKind::NothingToMerge:
        return NoneMergeableMessage(refusal.leftOut);
    case RefusalKind::LeftOut:
        return LeftOutListText(refusal.leftOut, refusal.clips);
    case RefusalKind::Oversized: {
        const OversizedVideo& video = *refusal.oversized;
        return OversizedVideoMessage(video.video, video.size, video.fileSystem, video.largestFile);
    }
    case RefusalKind::NoSpace:
        return NoSpaceMessage(refusal.needed, refusal.free, refusal.path);
    }
    return {};
}

} // namespace orvalen

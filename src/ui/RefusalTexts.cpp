/*
 * Turns a refusal into the message for its kind. Each overload of Message hands the refusal's own
 * data to a text builder, and RefusalMessage chooses the overload from the type the variant holds
 * at that moment.
 */
#include "RefusalTexts.h"

#include "ErrorTexts.h"
#include "PathSeparators.h"
#include "RunTexts.h"

namespace orvalen {

namespace {

// The window runs the ffmpeg.exe of its start folder and names the folder.
std::u16string Message(const refused::NoFfmpeg& refusal) { return FfmpegMissingText(FolderOf(refusal.ffmpeg)); }
std::u16string Message(const refused::NoTarget& refusal) { return TargetMissingText(refusal.target); }
std::u16string Message(const refused::InvalidDate& refusal) { return InvalidDateText(refusal.date); }
std::u16string Message(const refused::NothingToMerge& refusal) { return NoneMergeableMessage(refusal.leftOut); }
std::u16string Message(const refused::LeftOut& refusal) { return LeftOutListText(refusal.leftOut, refusal.clips); }

std::u16string Message(const refused::Oversized& refusal) {
    const OversizedVideo& video = refusal.video;
    return OversizedVideoMessage(video.video, video.size, video.fileSystem, video.largestFile);
}

std::u16string Message(const refused::NoSpace& refusal) {
    return NoSpaceMessage(refusal.needed, refusal.free, refusal.target);
}

} // namespace

std::u16string RefusalMessage(const RunRefusal& refusal) {
    // The generic lambda is compiled for every alternative of RunRefusal, so a kind added there
    // needs a Message overload that accepts it, or this line does not compile.
    return std::visit([](const auto& kind) { return Message(kind); }, refusal);
}

} // namespace orvalen

#include "ClipRebuild.h"

#include "MovieWriter.h"
#include "PictureOrder.h"
#include "SilentAac.h"

#include <algorithm>

namespace orvalen {
namespace {

// Each kept picture's place in the order shown, from its first slice's
// order count; none when one does not read.
std::optional<std::vector<std::uint64_t>> KeptPresentationPlaces(const RecoveryReference& reference,
                                                                 std::string_view cutClip,
                                                                 const std::vector<FoundPicture>& frames) {
    const auto coding = ReadPictureOrderCoding(reference.coding, reference.videoConfiguration);
    PictureOrderCounter counter(coding);
    std::vector<PictureCount> counts;
    for (const auto& frame : frames) {
        const auto count = counter.Next(cutClip.substr(frame.sliceOffset, frame.sliceSize));
        if (!count) return std::nullopt;
        counts.push_back(*count);
    }
    return PresentationPlaces(counts, reference.orderCountStep);
}

} // namespace

std::optional<RebuildPlan> PlanRebuild(std::string_view referenceClip, std::string_view cutClip) {
    auto reference = ReadRecoveryReference(referenceClip);
    // Pictures with presentation times of their own get them from their
    // order counts, read as the reference's own read.
    if (!reference || (reference->compositionOffsets && reference->orderCountStep == 0)) return std::nullopt;
    const bool aac = reference->sound == ReferenceSound::VariableSize;
    if (aac) {
        // Only sound whose frames are read and whose silence can be made
        // for the part that is not whole; other AAC stays damaged rather
        // than mute.
        const auto config = ReadAacConfig(reference->soundDescriptions);
        if (!config || !ReadableAacFormat(FrameFormatOf(*config)) || !SilentAacFrame(*config) ||
            reference->soundSampleDuration == 0 || reference->soundTimeScale == 0 || reference->layout.empty())
            return std::nullopt;
    }
    auto recovery = PlanRecovery(*reference, cutClip);
    if (!recovery) return std::nullopt;
    RebuildPlan plan{std::move(*reference), std::move(*recovery)};
    plan.referenceTicks = plan.reference.videoDuration;
    if (plan.reference.compositionOffsets) {
        auto places = KeptPresentationPlaces(plan.reference, cutClip, plan.recovery.frames);
        if (!places) return std::nullopt;
        // Up to the end of the last picture shown: pictures cut before it
        // in the order shown leave their time empty.
        const auto shown = places->empty() ? 0 : *std::max_element(places->begin(), places->end()) + 1;
        plan.recovery.keptTicks = shown * static_cast<std::uint64_t>(plan.reference.frameDuration);
        plan.presentationPlaces = std::move(*places);
    }
    if (aac) {
        std::uint64_t kept = 0;
        for (const auto& chunk : plan.recovery.sound)
            kept += chunk.samples;
        // As many frames as cover the pictures' time, the last one maybe
        // running a little past it.
        const auto& ref = plan.reference;
        const auto perFrame = static_cast<std::uint64_t>(ref.videoTimeScale) * ref.soundSampleDuration;
        // The edit list hides the encoder's priming frame before them.
        const auto hidden = ref.soundMediaTime.value_or(0) * ref.videoTimeScale;
        const auto needed = (plan.recovery.keptTicks * ref.soundTimeScale + hidden + perFrame - 1) / perFrame;
        plan.silentFrames = needed > kept ? needed - kept : 0;
        plan.soundSilent = plan.silentFrames != 0;
        plan.soundWholeSeconds = static_cast<std::uint32_t>(kept * ref.soundSampleDuration / ref.soundTimeScale);
    }
    return plan;
}

std::string RebuiltClipBytes(const RebuildPlan& plan, std::string_view cutClip) {
    std::string clip;
    WriteRebuiltClip(plan, cutClip, [&clip](std::string_view bytes) { clip += bytes; });
    return clip;
}

} // namespace orvalen

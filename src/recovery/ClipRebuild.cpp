#include "ClipRebuild.h"

#include "MovieWriter.h"
#include "SilentAac.h"

namespace orvalen {

std::optional<RebuildPlan> PlanRebuild(std::string_view referenceClip, std::string_view cutClip) {
    auto reference = ReadRecoveryReference(referenceClip);
    // Pictures with presentation times of their own would need times that
    // the cut data does not hold.
    if (!reference || reference->compositionOffsets) return std::nullopt;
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
    if (aac) {
        std::uint64_t kept = 0;
        for (const auto& chunk : plan.recovery.sound)
            kept += chunk.samples;
        // As many frames as cover the pictures' time, the last one maybe
        // running a little past it.
        const auto& ref = plan.reference;
        const auto perFrame = static_cast<std::uint64_t>(ref.videoTimeScale) * ref.soundSampleDuration;
        const auto needed = (plan.recovery.keptTicks * ref.soundTimeScale + perFrame - 1) / perFrame;
        plan.silentFrames = needed > kept ? needed - kept : 0;
        plan.soundSilent = plan.silentFrames != 0;
        plan.soundWholeSeconds = static_cast<std::uint32_t>(kept * ref.soundSampleDuration / ref.soundTimeScale);
    }
    return plan;
}

std::string RebuiltClipBytes(const RebuildPlan& plan, std::string_view cutClip) {
    return WriteRebuiltClip(plan, cutClip);
}

} // namespace orvalen

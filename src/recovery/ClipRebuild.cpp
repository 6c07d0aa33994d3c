#include "ClipRebuild.h"

#include "MovieWriter.h"
#include "SilentAac.h"

namespace orvalen {

std::optional<RebuildPlan> PlanRebuild(std::string_view referenceClip, std::string_view cutClip) {
    auto reference = ReadRecoveryReference(referenceClip);
    // Pictures with presentation times of their own would need times that
    // the cut data does not hold.
    if (!reference || reference->compositionOffsets) return std::nullopt;
    const bool silent = reference->sound == ReferenceSound::VariableSize;
    if (silent) {
        // Only sound whose silence can be made stands in for the sound that
        // is not kept; other AAC stays damaged rather than mute.
        const auto config = ReadAacConfig(reference->soundDescriptions);
        if (!config || !SilentAacFrame(*config) || reference->soundSampleDuration == 0 || reference->layout.empty())
            return std::nullopt;
    }
    auto recovery = PlanRecovery(*reference, cutClip);
    if (!recovery) return std::nullopt;
    RebuildPlan plan{std::move(*reference), std::move(*recovery)};
    plan.referenceTicks = plan.reference.videoDuration;
    plan.soundSilent = silent;
    return plan;
}

std::string RebuiltClipBytes(const RebuildPlan& plan, std::string_view cutClip) {
    return WriteRebuiltClip(plan, cutClip);
}

} // namespace orvalen

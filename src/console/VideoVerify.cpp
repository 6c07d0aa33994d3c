#include "VideoVerify.h"

#include <algorithm>
#include <cmath>

namespace orvalen {
namespace {

bool Read(const MediaCounts& counts) {
    return counts.condition == ClipCondition::Intact || counts.condition == ClipCondition::CutShort;
}

} // namespace

void AddClip(ClipsHeld& held, const std::u16string& path, const MediaCounts& clip) {
    if (!Read(clip)) {
        if (held.unreadClip.empty()) held.unreadClip = path;
        return;
    }
    held.lastPictures = {};
    held.lastSound = {};
    if (const TrackCounts* video = clip.Track(kVideoHandler)) {
        held.pictures += video->keptSamples;
        if (video->timeScale != 0)
            held.lastPictures = std::chrono::duration<double>(static_cast<double>(video->keptTicks) / video->timeScale);
        held.pictureTime += held.lastPictures;
    }
    if (const TrackCounts* sound = clip.Track(kSoundHandler)) {
        held.sound += sound->Held();
        held.someSound = true;
        held.lastSound = sound->HeldPlayed();
    }
}

VideoVerdict VerifyVideo(const MediaCounts& video, const ClipsHeld& clips) {
    VideoVerdict verdict;
    verdict.clipPictures = clips.pictures;
    verdict.clipSound = clips.sound;
    if (!clips.unreadClip.empty()) {
        verdict.fault = VerifyFault::ClipUnread;
        verdict.clip = clips.unreadClip;
        return verdict;
    }
    // A video is written whole: one cut short is no video of its clips.
    if (video.condition != ClipCondition::Intact) {
        verdict.fault = VerifyFault::VideoUnread;
        return verdict;
    }
    const TrackCounts* pictures = video.Track(kVideoHandler);
    const TrackCounts* sound = video.Track(kSoundHandler);
    verdict.videoPictures = pictures != nullptr ? pictures->keptSamples : 0;
    // The video's own priming, which an encoder that converts the sound
    // adds and its edit list skips, is no clip's sound; a stream copy
    // skips the first clip's once.
    verdict.videoSound = sound != nullptr ? sound->HeldPlayed() : std::chrono::duration<double>{};
    if (verdict.videoPictures != clips.pictures) {
        verdict.fault = VerifyFault::Pictures;
        return verdict;
    }
    if (clips.someSound) {
        // One frame: a picture, or a sound frame where those last longer
        // (AAC at 8 kHz), as a join may round each clip's end to either.
        const std::chrono::duration<double> frame =
            std::max(pictures != nullptr ? pictures->LongestSample() : std::chrono::duration<double>{},
                     sound != nullptr ? sound->LongestSample() : std::chrono::duration<double>{});
        // The sums of many clips' seconds round; a microsecond is no frame.
        constexpr double kRounding = 1e-6;
        const std::chrono::duration<double> inStep =
            clips.pictureTime - clips.lastPictures + std::min(clips.lastSound, clips.lastPictures);
        const auto near = [&](std::chrono::duration<double> expected) {
            return std::abs((verdict.videoSound - expected).count()) <= frame.count() + kRounding;
        };
        if (sound == nullptr || (!near(clips.sound) && !near(inStep))) verdict.fault = VerifyFault::Sound;
    }
    return verdict;
}

} // namespace orvalen

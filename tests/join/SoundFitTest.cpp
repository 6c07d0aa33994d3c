// The sound of joined clips laid in whole frames against their pictures:
// a table of clips whose sound is shorter than, as long as and longer than
// their pictures, by less and by more than a frame, at the cameras' rates,
// each fitted and checked against what the joined sound must be, stated
// from the joined frames' side: every kept frame within half a frame of
// where its clip plays it, each clip's priming in front of its first shown
// frame, silence only where the clip before ran out, drops only where its
// sound ran on.
#include "SoundFit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace orvalen {
namespace {

struct Clip {
    double pictures; // seconds
    double sound;    // seconds its edit shows
};

// Clips as an encoder makes them: `priming` frames hidden by the edit,
// then the shown sound rounded up to whole frames.
std::vector<ClipSound> SoundsOf(const std::vector<Clip>& clips, std::uint32_t rate, std::uint64_t priming) {
    std::vector<ClipSound> sounds;
    const std::uint64_t shownFrom = priming * 1024;
    std::uint64_t pictures = 0;
    for (const Clip& clip : clips) {
        ClipSound sound;
        const auto shown = static_cast<std::uint64_t>(clip.sound * rate);
        sound.frames = priming + (shown + 1023) / 1024;
        sound.shownFrame = priming;
        sound.shownOffset = 0;
        sound.pictureStart = shownFrom + pictures;
        pictures += static_cast<std::uint64_t>(clip.pictures * rate);
        sound.pictureEnd = shownFrom + pictures;
        sounds.push_back(sound);
    }
    return sounds;
}

void CheckFit(const std::vector<ClipSound>& sounds, const FittedSound& fitted) {
    const std::int64_t frame = fitted.frameDuration;
    ASSERT_EQ(fitted.clips.size(), sounds.size());
    std::uint64_t joined = 0;
    for (std::size_t c = 0; c < sounds.size(); ++c) {
        SCOPED_TRACE(c);
        const ClipSound& sound = sounds[c];
        const FittedClip& kept = fitted.clips[c];
        ASSERT_LE(kept.first, kept.last);
        ASSERT_LE(kept.last, sound.frames);
        joined += kept.silentBefore;
        // Where the clip's frame 0 plays against its first picture.
        const auto clipStart = static_cast<std::int64_t>(sound.pictureStart) -
                               static_cast<std::int64_t>(sound.shownFrame) * frame -
                               static_cast<std::int64_t>(sound.shownOffset);
        for (std::uint64_t i = kept.first; i < kept.last; ++i) {
            const auto at = static_cast<std::int64_t>(joined + (i - kept.first)) * frame;
            ASSERT_LE(std::abs(at - (clipStart + static_cast<std::int64_t>(i) * frame)), frame / 2) << "frame " << i;
        }
        // The shown frame and the priming before it are kept, whole.
        EXPECT_EQ(kept.first, 0u);
        EXPECT_GT(kept.last, sound.shownFrame);
        if (c > 0) {
            const FittedClip& before = fitted.clips[c - 1];
            // Silence only after a clip that kept all its frames, and
            // frames dropped only with no silence after them.
            if (kept.silentBefore != 0) {
                EXPECT_EQ(before.last, sounds[c - 1].frames);
            }
            if (before.last < sounds[c - 1].frames) {
                EXPECT_EQ(kept.silentBefore, 0u);
            }
        }
        joined += kept.last - kept.first;
    }
    EXPECT_EQ(fitted.frames, joined);
    // The joined sound ends with the pictures, to within half a frame,
    // unless the last clip's own sound ends earlier.
    const ClipSound& last = sounds.back();
    const auto end = static_cast<std::int64_t>(joined) * frame;
    if (fitted.clips.back().last < last.frames) {
        EXPECT_LE(std::abs(end - static_cast<std::int64_t>(last.pictureEnd)), frame / 2);
    }
    EXPECT_LE(end, static_cast<std::int64_t>(last.pictureEnd) + frame / 2);
}

TEST(SoundFit, EveryKeptFrameWithinHalfAFrameOfItsPicturesAtEveryRate) {
    struct Case {
        const char* name;
        double soundAgainstPictures; // in frames
    };
    const Case cases[] = {
        {"as long as its pictures", 0},
        {"shorter by less than a frame", -0.4},
        {"shorter by more than a frame", -2.6},
        {"longer by less than a frame", 0.3},
        {"longer by more than a frame", 3.2},
    };
    for (const std::uint32_t rate : {8000u, 16000u, 44100u, 48000u}) {
        for (const Case& c : cases) {
            for (const std::uint64_t priming : {0u, 1u, 2u}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << c.name << ", " << priming << " priming frames");
                std::vector<Clip> clips;
                for (int i = 0; i < 7; ++i) {
                    const double pictures = 6.0 + 0.04 * i; // 25 pictures a second, more or fewer of them
                    clips.push_back({pictures, pictures + c.soundAgainstPictures * 1024 / rate});
                }
                const std::vector<ClipSound> sounds = SoundsOf(clips, rate, priming);
                const FittedSound fitted = FitSoundToPictures(sounds, 1024);
                CheckFit(sounds, fitted);
                std::uint64_t silent = 0;
                for (const FittedClip& kept : fitted.clips)
                    silent += kept.silentBefore;
                // Sound that ends early by more than the next clip's priming
                // and a frame leaves gaps to fill.
                if (c.soundAgainstPictures < -(static_cast<double>(priming) + 1)) {
                    EXPECT_GT(silent, 0u);
                }
                if (c.soundAgainstPictures >= 0) {
                    EXPECT_EQ(silent, 0u);
                }
            }
        }
    }
}

// Six clips of 6 s with 8 kHz sound, one priming frame each: each but the
// last keeps 47 or 46 of its 48 frames, so that the drift of 1/8 frame a
// clip is taken up by a whole frame where it grows past half of one.
TEST(SoundFit, SixClipsOfSixSecondsAt8kHz) {
    const std::vector<ClipSound> sounds = SoundsOf(std::vector<Clip>(6, {6.0, 6.0}), 8000, 1);
    const FittedSound fitted = FitSoundToPictures(sounds, 1024);
    const std::vector<FittedClip> expected{{0, 0, 47}, {0, 0, 47}, {0, 0, 47}, {0, 0, 47}, {0, 0, 46}, {0, 0, 48}};
    EXPECT_EQ(fitted.clips, expected);
    EXPECT_EQ(fitted.frames, 282u);
    CheckFit(sounds, fitted);
}

// A clip whose sound ends well before its pictures: silence fills up to
// where the next clip's priming goes.
TEST(SoundFit, SoundThatEndsEarlyIsFilledWithSilence) {
    std::vector<ClipSound> sounds = SoundsOf(std::vector<Clip>(2, {6.0, 6.0}), 8000, 1);
    sounds[0].frames = 40;
    const FittedSound fitted = FitSoundToPictures(sounds, 1024);
    const std::vector<FittedClip> expected{{0, 0, 40}, {7, 0, 48}};
    EXPECT_EQ(fitted.clips, expected);
    CheckFit(sounds, fitted);
}

} // namespace
} // namespace orvalen

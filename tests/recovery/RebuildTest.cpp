// The rebuild on the clips of clips/make-clips.sh, in memory: cut at every
// offset of their data, the rebuilt clip's own tables list exactly the
// frames whose bytes were whole, with their bytes, and the check of clips
// reads it as intact with the reference's streams; what gives no plan.
#include "ClipCheck.h"
#include "ClipFixtures.h"
#include "ClipRebuild.h"
#include "HeaderDuration.h"
#include "MovieWriter.h"
#include "MemoryBoxes.h"
#include "Mp4Boxes.h"
#include "RebuildCases.h"
#include "RecoveryFixtures.h"
#include "SilentAac.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace orvalen {
namespace {

ClipCheckResult CheckInMemory(const std::string& clip) {
    const ReadAt readAt = [&clip](std::uint64_t offset, std::span<unsigned char> buffer) {
        if (offset > clip.size() || clip.size() - offset < buffer.size()) return false;
        std::memcpy(buffer.data(), clip.data() + offset, buffer.size());
        return true;
    };
    return CheckClipBoxes(clip.size(), readAt);
}

std::string Joined(std::string_view clip, const std::vector<TableSample>& samples, std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += clip.substr(samples[i].offset, samples[i].size);
    return bytes;
}

// The property, for every pair and every cut inside the finished clip's
// data: a plan exactly when a frame is whole, whose rebuilt clip lists
// exactly those frames, bit for bit, with the whole fixed-size sound
// chunks, or exactly the whole AAC frames, bit for bit, followed by
// silent frames up to the pictures' length. With B-frames every whole
// picture decodes (its references come before it in decoding order) and
// is kept, and the rebuilt clip shows each at the finished clip's time.
TEST(ClipRebuildTest, RebuiltTablesListExactlyTheWholeFramesAtEveryCut) {
    for (const auto& pair : CodingPairs()) {
        const std::string name = pair.name;
        const auto clip = RecoveryClip(name + ".mp4");
        const auto referenceClip = RecoveryClip(name + "-ref.mp4");
        const auto frames = TrackSamples(clip, "vide");
        const auto sound = TrackChunks(clip, "soun");
        const auto soundFrames = TrackSamples(clip, "soun");
        const auto config = ReadAacConfig(ReadRecoveryReference(referenceClip)->soundDescriptions);
        const auto silent = config ? SilentAacFrame(*config).value_or("") : "";
        const auto expectedFormat = CheckInMemory(referenceClip).format;
        const auto times = PresentationTimes(clip);
        ASSERT_EQ(times.size(), frames.size());
        const auto data = FirstDataBox(clip);
        for (auto cut = data.offset + 8; cut <= data.end; ++cut) {
            SCOPED_TRACE(name + " cut at " + std::to_string(cut));
            const auto cutClip = CutAt(clip, cut);
            const auto whole = WholeBefore(frames, cut);
            const auto plan = PlanRebuild(referenceClip, cutClip);
            if (whole == 0) {
                EXPECT_FALSE(plan);
                continue;
            }
            ASSERT_TRUE(plan);
            ASSERT_EQ(plan->recovery.frames.size(), whole);
            const auto rebuilt = RebuiltClipBytes(*plan, cutClip);
            const auto check = CheckInMemory(rebuilt);
            EXPECT_EQ(check.condition, ClipCondition::Intact);
            EXPECT_EQ(check.format, expectedFormat);
            const auto rebuiltFrames = TrackSamples(rebuilt, "vide");
            ASSERT_EQ(rebuiltFrames.size(), whole);
            EXPECT_EQ(Joined(rebuilt, rebuiltFrames, whole), Joined(clip, frames, whole));
            EXPECT_EQ(PresentationTimes(rebuilt), std::vector<std::int64_t>(times.begin(), times.begin() + whole));
            EXPECT_EQ(plan->presentationPlaces.empty(), !pair.bFrames);
            if (std::string(pair.soundCodec) == "pcm_alaw") {
                const auto rebuiltChunks = TrackChunks(rebuilt, "soun");
                EXPECT_EQ(Joined(rebuilt, rebuiltChunks, rebuiltChunks.size()),
                          Joined(clip, sound, WholeBefore(sound, cut)));
                EXPECT_FALSE(plan->soundSilent);
            } else if (std::string(pair.soundCodec) == "aac") {
                const auto wholeSound = WholeBefore(soundFrames, cut);
                const auto rebuiltSound = TrackSamples(rebuilt, "soun");
                // 1024 samples a frame, 100 ms a picture, after what the
                // edit list hides (ffmpeg's priming frame; none from
                // VisualOn's stream copied); with B-frames up to the end
                // of the last picture shown.
                const auto ref = ReadRecoveryReference(clip);
                const auto shown = *std::max_element(times.begin(), times.begin() + whole) / ref->frameDuration + 1;
                const auto covering =
                    (static_cast<std::size_t>(shown) * ref->soundTimeScale / 10 + ref->soundMediaTime.value_or(0) + 1023) /
                    1024;
                ASSERT_EQ(rebuiltSound.size(), std::max(wholeSound, covering));
                EXPECT_EQ(Joined(rebuilt, rebuiltSound, wholeSound), Joined(clip, soundFrames, wholeSound));
                for (auto i = wholeSound; i < rebuiltSound.size(); ++i)
                    EXPECT_EQ(rebuilt.substr(rebuiltSound[i].offset, rebuiltSound[i].size), silent) << i;
                EXPECT_EQ(plan->soundSilent, covering > wholeSound);
                EXPECT_EQ(plan->soundWholeSeconds, wholeSound * 1024 / ref->soundTimeScale);
            } else {
                EXPECT_TRUE(TrackChunks(rebuilt, "soun").empty());
            }
        }
    }
}

// The rebuilt clip is written as it streams: its frames and sound reach
// the sink as the cut clip's own bytes, never copied into a clip built in
// memory first; only the boxes around them and the silent frames are made.
TEST(ClipRebuildTest, TheKeptDataReachesTheSinkAsTheCutClipsOwnBytes) {
    for (const auto& pair : CodingPairs()) {
        const std::string name = pair.name;
        SCOPED_TRACE(name);
        const auto clip = RecoveryClip(name + ".mp4");
        const auto cutClip = CutAt(clip, FirstDataBox(clip).end);
        const auto plan = PlanRebuild(RecoveryClip(name + "-ref.mp4"), cutClip);
        ASSERT_TRUE(plan);
        std::string written;
        std::uint64_t lent = 0;
        WriteRebuiltClip(*plan, cutClip, [&](std::string_view piece) {
            written += piece;
            if (piece.data() >= cutClip.data() && piece.data() + piece.size() <= cutClip.data() + cutClip.size())
                lent += piece.size();
        });
        EXPECT_TRUE(written == RebuiltClipBytes(*plan, cutClip));
        std::uint64_t kept = 0;
        for (const auto& frame : plan->recovery.frames)
            kept += frame.size;
        for (const auto& sound : plan->recovery.sound)
            kept += sound.size;
        ASSERT_GE(kept, kShortestLent) << "a fixture whose data would be copied as short";
        EXPECT_EQ(lent, kept);
    }
}

// Silent frames built from the syntax: a single channel element for mono,
// a channel pair with a window for each channel for stereo, each channel
// with its global gain (100) and no scale factor band, then the end
// element and zero bits up to the byte.
TEST(SilentAacTest, ReadsTheConfigurationAndBuildsSilence) {
    const auto stereo = ReadAacConfig(ReadRecoveryReference(FixtureClip("h264-aac.mp4"))->soundDescriptions);
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->objectType, 2);
    EXPECT_EQ(stereo->channelConfiguration, 2);
    const auto mono = ReadAacConfig(ReadRecoveryReference(RecoveryClip("h264-aac-ref.mp4"))->soundDescriptions);
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->objectType, 2);
    EXPECT_EQ(mono->channelConfiguration, 1);
    // 000 0000 | 01100100 | 0 00 0 000000 0 | 000 | 111
    EXPECT_EQ(SilentAacFrame(*mono), std::string("\x00\xC8\x00\x07", 4));
    // 001 0000 0 | 01100100 0 00 0 000000 0 000 | 01100100 0 00 0 000000 0 000 | 111 | 0
    EXPECT_EQ(SilentAacFrame(*stereo), std::string("\x20\x64\x00\x01\x90\x00\x0E", 7));
    EXPECT_FALSE(SilentAacFrame({5, 2}));
    EXPECT_FALSE(SilentAacFrame({2, 6}));
    EXPECT_FALSE(ReadAacConfig(ReadRecoveryReference(RecoveryClip("h264-alaw-ref.mp4"))->soundDescriptions));
}

// The AudioSpecificConfig of the mono 8 kHz reference: AAC-LC (2),
// sampling frequency index 11, one channel.
std::string WithAudioConfig(std::string clip, const std::string& config) {
    const auto at = clip.find(std::string("\x15\x88", 2), clip.find("esds"));
    clip.replace(at, 2, config);
    return clip;
}

// The avcC record with its count of SPS (the low 5 bits of its sixth
// byte) at 0.
std::string WithoutSequenceSets(std::string clip) {
    const auto at = clip.find("avcC") + 4 + 5;
    clip[at] = static_cast<char>(clip[at] & 0xE0);
    return clip;
}

// References that give no plan, and cut data that holds no frame of the
// reference's coding: the clip stays damaged rather than guessed.
TEST(ClipRebuildTest, PlansNothingThatWouldBeAGuess) {
    const auto h264 = RecoveryClip("h264-aac.mp4");
    const auto cut = CutAt(h264, FirstDataBox(h264).end);
    const auto reference = RecoveryClip("h264-aac-ref.mp4");
    ASSERT_TRUE(PlanRebuild(reference, cut));
    auto zeros = cut;
    std::fill(zeros.begin() + FirstDataBox(h264).offset + 8, zeros.end(), '\0');
    const struct {
        const char* name;
        std::string reference;
        std::string clip;
    } cases[]{
        {"a reference cut itself", cut, cut},
        {"no reference at all", "", cut},
        {"a reference of the other coding", RecoveryClip("h265-aac-ref.mp4"), cut},
        {"a reference with B-frames and no parameter sets to read their order from",
         WithoutSequenceSets(RecoveryClip("h264-b1-none-ref.mp4")),
         CutAt(RecoveryClip("h264-b1-none.mp4"), FirstDataBox(RecoveryClip("h264-b1-none.mp4")).end)},
        {"an mdat of zeros", reference, zeros},
        // 00001 1011 0001 000: AAC Main.
        {"a reference with AAC Main sound", WithAudioConfig(reference, std::string("\x0D\x88", 2)), cut},
        // 00010 1011 0110 000: six channels.
        {"a reference with six channels of AAC", WithAudioConfig(reference, std::string("\x15\xB0", 2)), cut},
        {"an intact clip", reference, h264},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(PlanRebuild(c.reference, c.clip)) << c.name;
}

// Bytes where the picture chunk after an AAC chunk should start, that no
// place the reference allows turns into pictures, end the plan with its
// own reason; the frames before them are kept.
TEST(ClipRebuildTest, EndsWhereNoPictureChunkFollowsTheSound) {
    const auto clip = RecoveryClip("h264-aac.mp4");
    const auto frames = TrackSamples(clip, "vide");
    const auto sound = TrackSamples(clip, "soun");
    // The first sound sample that comes after a frame, and the frame after it.
    std::size_t s = 0;
    while (sound[s].offset < frames.front().offset)
        ++s;
    std::size_t f = 0;
    while (frames[f].offset < sound[s].offset)
        ++f;
    auto damaged = CutAt(clip, FirstDataBox(clip).end);
    std::fill(damaged.begin() + sound[s].offset, damaged.end(), '\xFF');
    const auto plan = PlanRebuild(RecoveryClip("h264-aac-ref.mp4"), damaged);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->recovery.frames.size(), f);
    EXPECT_EQ(plan->recovery.stop, ScanStop::NoPictureAfterSound);
}

// Sound bytes that read as NAL units next to a picture: a filler unit just
// after a chunk's last picture would continue it, an SEI unit just before
// a chunk's first picture would open it. The camera's pictures, as the
// reference shows them, are one slice with no unit before the slice of a
// picture that is not a key picture: neither is taken in, and the frames
// keep their bytes.
TEST(ClipRebuildTest, KeepsSoundBytesThatReadAsUnitsOutOfThePictures) {
    // A-law sound, whose bytes are any bytes: AAC frames are read for
    // their lengths, and these bytes would be no frame.
    const auto clip = RecoveryClip("h264-alaw.mp4");
    const auto reference = RecoveryClip("h264-alaw-ref.mp4");
    const auto frames = TrackSamples(clip, "vide");
    const auto sound = TrackChunks(clip, "soun");
    // A sound chunk between two frames that are no key frames.
    std::size_t s = 0, f = 0;
    for (;; ++s) {
        ASSERT_LT(s, sound.size());
        f = 0;
        while (f < frames.size() && frames[f].offset < sound[s].offset)
            ++f;
        if (f > 1 && f < frames.size() && frames[f].offset == sound[s].offset + sound[s].size && f % 10 != 0 &&
            sound[s].size > 12)
            break;
    }
    const std::string filler("\0\0\0\2\x0C\xFF", 6), sei("\0\0\0\2\x06\x05", 6);
    const struct {
        const char* name;
        std::uint64_t at;
        const std::string& unit;
    } cases[]{
        {"filler after the last picture", sound[s].offset, filler},
        {"SEI before the first picture", sound[s].offset + sound[s].size - 6, sei},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = CutAt(clip, FirstDataBox(clip).end);
        changed.replace(c.at, c.unit.size(), c.unit);
        const auto plan = PlanRebuild(reference, changed);
        ASSERT_TRUE(plan);
        ASSERT_EQ(plan->recovery.frames.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(plan->recovery.frames[i].offset, frames[i].offset) << i;
            EXPECT_EQ(plan->recovery.frames[i].size, frames[i].size) << i;
        }
    }
}

// A day of 90 kHz pictures outgrows a version 0 header's 32-bit duration:
// the header is written as version 1, and reads back with that duration
// and every other field as it was.
TEST(HeaderDurationTest, AHeaderWhoseDurationOutgrows32BitsBecomesVersion1) {
    const std::string clip = RecoveryClip("h264-aac-ref.mp4");
    const auto moov = Child(clip, "moov");
    ASSERT_TRUE(moov);
    const auto trak = Child(moov->content, "trak");
    ASSERT_TRUE(trak);
    const auto mvhd = Child(moov->content, "mvhd");
    const auto tkhd = Child(trak->content, "tkhd");
    const auto mdhd = Descend(trak->content, {"mdia", "mdhd"});
    ASSERT_TRUE(mvhd && tkhd && mdhd);
    ASSERT_EQ(mdhd->content[0], 0) << "the fixture's headers are version 0";
    const std::uint64_t day = 86400ull * 90000; // past 2^32
    struct Case {
        const MemoryBox& box;
        std::size_t between; // the bytes between the times and the duration
    };
    for (const Case& c : {Case{*mvhd, 4}, Case{*tkhd, 8}, Case{*mdhd, 4}}) {
        SCOPED_TRACE(std::string(c.box.type));
        const std::string before(c.box.whole);
        const std::string after = WithDuration(before, day);
        ASSERT_EQ(after.size(), before.size() + 12);
        const MemoryBox box = Boxes(after).at(0);
        EXPECT_EQ(box.type, c.box.type);
        EXPECT_EQ(Field(box.content, 0, 1), 1u);
        EXPECT_EQ(Field(box.content, 4, 8), Field(c.box.content, 4, 4)); // creation time
        EXPECT_EQ(Field(box.content, 12, 8), Field(c.box.content, 8, 4)); // modification time
        EXPECT_EQ(box.content.substr(20, c.between), c.box.content.substr(12, c.between));
        EXPECT_EQ(Field(box.content, 20 + c.between, 8), day);
        EXPECT_EQ(box.content.substr(28 + c.between), c.box.content.substr(16 + c.between));
        // A duration that fits stays in the version 0 box.
        const std::string fits = WithDuration(before, 12345);
        ASSERT_EQ(fits.size(), before.size());
        EXPECT_EQ(Field(Boxes(fits).at(0).content, 12 + c.between, 4), 12345u);
    }
    const auto read = ReadMediaHeader(Boxes(WithDuration(std::string(mdhd->whole), day)).at(0));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->duration, day);
    EXPECT_EQ(read->timeScale, ReadMediaHeader(*mdhd)->timeScale);
}

} // namespace
} // namespace orvalen

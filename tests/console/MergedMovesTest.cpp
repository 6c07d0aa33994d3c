#include "MediaCounts.h"
#include "MovePaths.h"
#include "MoveTexts.h"
#include "VideoVerify.h"

#include "ClipFixtures.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace orvalen {
namespace {

MediaCounts CountsOf(const std::string& bytes) {
    return ReadMediaCounts(bytes.size(), [&bytes](std::uint64_t offset, std::span<unsigned char> buffer) {
        if (offset > bytes.size() || buffer.size() > bytes.size() - offset) return false;
        std::memcpy(buffer.data(), bytes.data() + offset, buffer.size());
        return true;
    });
}

// A file's counts: `pictures` at 10 a second, and AAC sound of 1024
// samples a frame at 8 kHz, the first frame's priming skipped by its edit
// list, as ffmpeg writes them. A joined video's own edit list skips the
// first clip's priming; the other clips' stay in it.
MediaCounts Counts(std::uint64_t pictures, std::uint64_t soundFrames, ClipCondition condition = ClipCondition::Intact) {
    MediaCounts counts;
    counts.condition = condition;
    counts.tracks.push_back({kVideoHandler, 10240, pictures, pictures, pictures * 1024, 0, 1024, 1024});
    if (soundFrames > 0)
        counts.tracks.push_back({kSoundHandler, 8000, soundFrames, soundFrames, soundFrames * 1024, 1024, 1024, 1024});
    return counts;
}

// Three clips of 60 pictures and 60 frames of sound.
std::vector<MediaCounts> ThreeClips() { return {Counts(60, 60), Counts(60, 60), Counts(60, 60)}; }

TEST(VideoVerify, AVideoVerifiesOnlyWhenItHoldsItsClipsPicturesAndSound) {
    struct Case {
        const char* what;
        MediaCounts video;
        std::vector<MediaCounts> clips;
        VerifyFault fault;
    };
    MediaCounts cut = Counts(60, 60, ClipCondition::CutShort);
    cut.tracks[0].keptSamples = 25; // a clip cut short gives the pictures that lie in the file
    cut.tracks[0].keptTicks = 25 * 1024;
    cut.tracks[1].keptSamples = 25;
    cut.tracks[1].keptTicks = 25 * 1024;
    const MediaCounts silent = Counts(120, 0);
    const std::vector<Case> cases{
        {"every picture and the sound", Counts(180, 180), ThreeClips(), VerifyFault::None},
        {"one picture short", Counts(179, 180), ThreeClips(), VerifyFault::Pictures},
        {"one picture more", Counts(181, 180), ThreeClips(), VerifyFault::Pictures},
        // Converted sound: a priming frame of its own, skipped, and the
        // last frame's padding.
        {"converted sound with its own priming", Counts(180, 182), ThreeClips(), VerifyFault::None},
        {"sound short by a frame", Counts(180, 179), ThreeClips(), VerifyFault::Sound},
        {"sound longer by two frames", Counts(180, 183), ThreeClips(), VerifyFault::Sound},
        {"no sound where the clips have it", silent, {Counts(60, 60), Counts(60, 60)}, VerifyFault::Sound},
        {"clips without sound", silent, {Counts(60, 0), Counts(60, 0)}, VerifyFault::None},
        // Sound kept in step with the pictures: each clip's 6 s of pictures
        // carry 7.55 s of sound, of which the join keeps 6 s (47 frames)
        // but of the last clip; silence fills where a clip's ends early.
        {"sound in step with the pictures", Counts(180, 1 + 47 + 47 + 47), ThreeClips(), VerifyFault::None},
        {"sound in step, short by two frames", Counts(180, 1 + 47 + 47 + 45), ThreeClips(), VerifyFault::Sound},
        {"sound in step, longer by two frames", Counts(180, 1 + 47 + 47 + 49), ThreeClips(), VerifyFault::Sound},
        {"sound in step, the last clip's ending early",
         Counts(180, 1 + 47 + 47 + 30),
         {Counts(60, 60), Counts(60, 60), Counts(60, 31)},
         VerifyFault::None},
        {"sound in step, the last clip's sound lost",
         Counts(180, 1 + 47 + 47),
         {Counts(60, 60), Counts(60, 60), Counts(60, 31)},
         VerifyFault::Sound},
        {"a cut clip counts what it gives", Counts(85, 85), {Counts(60, 60), cut}, VerifyFault::None},
        {"a cut clip counted whole", Counts(120, 120), {Counts(60, 60), cut}, VerifyFault::Pictures},
        {"a video cut short",
         Counts(120, 120, ClipCondition::CutShort),
         {Counts(60, 60), Counts(60, 60)},
         VerifyFault::VideoUnread},
        {"a video that cannot be read",
         Counts(0, 0, ClipCondition::Damaged),
         {Counts(60, 60)},
         VerifyFault::VideoUnread},
        {"a clip that cannot be read",
         Counts(60, 60),
         {Counts(60, 60), Counts(0, 0, ClipCondition::Missing)},
         VerifyFault::ClipUnread},
    };
    for (const Case& c : cases) {
        ClipsHeld held;
        for (std::size_t i = 0; i < c.clips.size(); ++i)
            AddClip(held, u"clip" + Ascii(std::to_string(i)), c.clips[i]);
        EXPECT_EQ(VerifyVideo(c.video, held).fault, c.fault) << c.what;
    }
}

TEST(VideoVerify, AVideoThatDoesNotVerifySaysWhy) {
    ClipsHeld held;
    for (int i = 0; i < 60; ++i)
        AddClip(held, u"clip", Counts(60, 0));
    EXPECT_EQ(ToUtf8(KeptText(VerifyVideo(Counts(3540, 0), held))),
              "clips kept: the video holds 3,540 of 3,600 pictures");
    ClipsHeld sound;
    AddClip(sound, u"clip", Counts(60, 80));
    EXPECT_EQ(ToUtf8(KeptText(VerifyVideo(Counts(60, 40), sound))),
              "clips kept: the video's sound lasts 5.0 s of 10.2 s");
    ClipsHeld unread;
    AddClip(unread, u"C:\\Cams\\Porch\\2019Y07M18D08H\\39M00S.mp4", Counts(0, 0, ClipCondition::Unreadable));
    EXPECT_EQ(ToUtf8(KeptText(VerifyVideo(Counts(60, 40), unread))),
              "clips kept: the clip \"C:\\Cams\\Porch\\2019Y07M18D08H\\39M00S.mp4\" cannot be read");
}

// Real clips: the counts their own index gives, as ffprobe counts them.
TEST(MediaCounts, RealClipsGiveTheirPicturesAndTheirSound) {
    const MediaCounts aac = CountsOf(FixtureClip("h264-aac-faststart.mp4"));
    ASSERT_EQ(aac.condition, ClipCondition::Intact);
    ASSERT_NE(aac.Track(kVideoHandler), nullptr);
    ASSERT_NE(aac.Track(kSoundHandler), nullptr);
    EXPECT_EQ(aac.Track(kVideoHandler)->keptSamples, 10u);
    EXPECT_EQ(aac.Track(kSoundHandler)->keptSamples, 9u);
    // Nine AAC frames, the first of them the priming that the edit list
    // skips.
    EXPECT_NEAR(aac.Track(kSoundHandler)->Held().count(), 9 * 1024 / 8000.0, 1e-9);
    EXPECT_NEAR(aac.Track(kSoundHandler)->HeldPlayed().count(), 8 * 1024 / 8000.0, 1e-9);
    const MediaCounts alaw = CountsOf(FixtureClip("h264-alaw.mp4"));
    ASSERT_EQ(alaw.condition, ClipCondition::Intact);
    EXPECT_EQ(alaw.Track(kVideoHandler)->keptSamples, 5u);
    EXPECT_NEAR(alaw.Track(kSoundHandler)->Held().count(), 0.5, 1e-9);
    const MediaCounts h265 = CountsOf(FixtureClip("h265-aac-faststart.mp4"));
    ASSERT_EQ(h265.condition, ClipCondition::Intact);
    EXPECT_EQ(h265.Track(kVideoHandler)->keptSamples, 2u);
}

// A camera that writes its index first and loses power: the pictures
// whose bytes lie in the file are what the clip gives.
TEST(MediaCounts, AClipCutShortGivesThePicturesItHolds) {
    const std::string whole = FixtureClip("h264-aac-faststart.mp4");
    const std::size_t sizes[] = {whole.size() - 1, whole.size() * 3 / 4, whole.size() / 2};
    std::uint64_t previous = 10;
    for (std::size_t size : sizes) {
        const MediaCounts cut = CountsOf(whole.substr(0, size));
        ASSERT_EQ(cut.condition, ClipCondition::CutShort) << size;
        const TrackCounts& video = *cut.Track(kVideoHandler);
        EXPECT_EQ(video.samples, 10u);
        EXPECT_LE(video.keptSamples, previous) << size;
        EXPECT_LT(video.keptSamples + cut.Track(kSoundHandler)->keptSamples, 19u) << size;
        previous = video.keptSamples;
    }
    EXPECT_LT(previous, 10u);
    EXPECT_EQ(CountsOf(whole.substr(0, 100)).condition, ClipCondition::Damaged);
}

// A fragmented clip's samples are listed by its fragments, not by the
// empty tables of its "moov" box; torn inside its last fragment, it gives
// the pictures wholly before the tear.
TEST(MediaCounts, AFragmentedClipGivesThePicturesOfItsFragments) {
    struct Case {
        const char* file;
        std::uint64_t pictures; // as ffprobe counts them
    };
    for (const Case& c : {Case{"frag-h264-aac-moof.mp4", 20}, Case{"frag-h265.mp4", 30},
                          Case{"frag-cmaf-h264-aac.mp4", 20}, Case{"frag-first-in-moov.mp4", 20}}) {
        SCOPED_TRACE(c.file);
        const std::string whole = FixtureClip(c.file);
        const MediaCounts counts = CountsOf(whole);
        ASSERT_EQ(counts.condition, ClipCondition::Intact);
        ASSERT_NE(counts.Track(kVideoHandler), nullptr);
        EXPECT_EQ(counts.Track(kVideoHandler)->keptSamples, c.pictures);
        const MediaCounts torn = CountsOf(whole.substr(0, whole.size() / 2));
        ASSERT_EQ(torn.condition, ClipCondition::CutShort);
        EXPECT_GT(torn.Track(kVideoHandler)->keptSamples, 0u);
        EXPECT_LT(torn.Track(kVideoHandler)->keptSamples, c.pictures);
    }
}

TEST(MovePaths, AClipKeepsItsPathBelowTheSourcesParent) {
    struct Case {
        std::u16string_view source, dir, clip, moved;
    };
    const Case cases[] = {
        {u"\\srv\\cams\\Porch", u"\\srv\\merged", u"\\srv\\cams\\Porch\\2019Y07M18D08H\\39M00S.mp4",
         u"\\srv\\merged\\Porch\\2019Y07M18D08H\\39M00S.mp4"},
        // A source of several cameras keeps its own name too.
        {u"D:\\Cams", u"D:\\Merged\\", u"D:\\Cams\\Porch\\2019Y07M18D08H\\39M00S.mp4",
         u"D:\\Merged\\Cams\\Porch\\2019Y07M18D08H\\39M00S.mp4"},
        {u"D:\\", u"D:\\Merged", u"D:\\Porch\\2019Y07M18D08H\\39M00S.mp4",
         u"D:\\Merged\\Porch\\2019Y07M18D08H\\39M00S.mp4"},
        {u"D:", u"D:\\Merged", u"D:\\Porch\\2019Y07M18D08H\\39M00S.mp4",
         u"D:\\Merged\\Porch\\2019Y07M18D08H\\39M00S.mp4"},
        {u"\\", u"\\merged", u"\\Porch\\2019Y07M18D08H\\39M00S.mp4", u"\\merged\\Porch\\2019Y07M18D08H\\39M00S.mp4"},
        {u"Porch", u"Merged", u"Porch\\2019Y07M18D08H\\39M00S.mp4", u"Merged\\Porch\\2019Y07M18D08H\\39M00S.mp4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUtf8(MovedClipPath(c.source, c.dir, c.clip)), ToUtf8(c.moved)) << ToUtf8(c.source);
}

TEST(MovePaths, InsideIsWholeNamesAndCaseOnlyWhereTheHostFoldsIt) {
    struct Case {
        std::u16string_view inner, outer;
        bool foldCase, inside;
    };
    const Case cases[] = {
        {u"\\srv\\cams\\Porch\\merged", u"\\srv\\cams\\Porch", false, true},
        {u"\\srv\\cams\\Porch", u"\\srv\\cams\\Porch\\", false, true},
        {u"\\srv\\cams\\Porch2", u"\\srv\\cams\\Porch", false, false},
        {u"\\srv\\cams", u"\\srv\\cams\\Porch", false, false},
        {u"D:\\CAMS\\Porch", u"d:\\cams", true, true},
        {u"\\srv\\CAMS\\Porch", u"\\srv\\cams", false, false},
        {u"D:\\Merged", u"D:\\", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSameOrInside(c.inner, c.outer, c.foldCase), c.inside)
            << ToUtf8(c.inner) << " in " << ToUtf8(c.outer);
}

TEST(MovePaths, AMoveNoteReadsBackWholeAndACutOneNotAtAll) {
    const MoveNote note{u"Porch_2019_07_18_175800.mp4",
                        {{u"\\srv\\cams\\Porch\\2019Y07M18D08H\\58M00S.mp4", u"\\srv\\merged\\Porch\\58M00S.mp4"},
                         {std::u16string(u"\\srv\\Caf\xDCE9\\it's\n.mp4"), u"\\srv\\merged\\x.mp4"}}};
    const std::string bytes = MoveNoteBytes(note);
    EXPECT_EQ(ReadMoveNote(bytes), note);
    for (std::size_t size : {std::size_t{0}, bytes.size() - 1, bytes.size() - 2, bytes.size() - 40})
        EXPECT_FALSE(ReadMoveNote(bytes.substr(0, size))) << size;
}

} // namespace
} // namespace orvalen

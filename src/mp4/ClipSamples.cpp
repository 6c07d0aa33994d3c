/*
 * Gathers the samples of a clip, whichever way it stores them. Both overloads of ReadClipSamples
 * wrap their input in a ClipBytes and share ReadSamples, which finds the "moov" box, has
 * ReadStreamFormat tell whether the clip is fragmented, and then goes to ReadFragments or takes
 * the "trak" boxes one by one through ReadMovieTrack. A failure gives a condition and no tracks.
 */
#include "ClipSamples.h"

#include "Fragments.h"
#include "Mp4Boxes.h"
#include "StreamFormatReader.h"

namespace orvalen {
namespace {

constexpr FourCC kTrack{'t', 'r', 'a', 'k'};

ClipSamplesRead Failed(ClipCondition condition) { return {condition, false, {}}; }

ClipSamplesRead ReadSamples(ClipBytes& bytes) {
    const TopLevelWalk walk = WalkTopLevelBoxes(bytes);
    // Only a lacking "moov" box stops here. A walk that found one goes on whatever its condition,
    // so that a clip cut short still gets its samples listed.
    if (!walk.foundMovie)
        return Failed(walk.condition == ClipCondition::Unreadable ? walk.condition : ClipCondition::Damaged);
    const ClipCheckResult format = ReadStreamFormat(bytes, walk.movie);
    if (format.condition != ClipCondition::Intact) return Failed(format.condition);
    ClipSamplesRead read{ClipCondition::Intact, format.fragmented, {}};
    if (format.fragmented) {
        FragmentsRead fragments = ReadFragments(bytes, walk.movie, walk.fragments);
        read.condition = fragments.condition;
        read.tracks = std::move(fragments.tracks);
        return read;
    }
    ChildBoxes children(bytes, walk.movie, walk.movie.End());
    for (Box child; children.Next(child);) {
        if (child.type != kTrack) continue;
        TrackSamples track;
        const ClipCondition condition = ReadMovieTrack(bytes, child, walk.movie.End(), track);
        if (condition != ClipCondition::Intact) return Failed(condition);
        read.tracks.push_back(std::move(track));
    }
    if (children.Condition() != ClipCondition::Intact) return Failed(children.Condition());
    return read;
}

} // namespace

ClipSamplesRead ReadClipSamples(std::uint64_t fileSize, const ReadAt& readAt) {
    ClipBytes bytes(fileSize, readAt);
    return ReadSamples(bytes);
}

ClipSamplesRead ReadClipSamples(std::string_view file) {
    ClipBytes bytes(file);
    return ReadSamples(bytes);
}

} // namespace orvalen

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
    for (std::uint64_t offset = walk.movie.ContentOffset(); offset < walk.movie.End();) {
        const BoxHeaderRead box = ReadBoxHeader(bytes, offset, walk.movie.End(), kMovieStep);
        if (box.condition != ClipCondition::Intact) return Failed(box.condition);
        if (box.box.type == kTrack) {
            TrackSamples track;
            const ClipCondition condition = ReadMovieTrack(bytes, box.box, walk.movie.End(), track);
            if (condition != ClipCondition::Intact) return Failed(condition);
            read.tracks.push_back(std::move(track));
        }
        offset = box.box.End();
    }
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

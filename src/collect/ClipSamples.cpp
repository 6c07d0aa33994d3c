/*
 * Gives the samples of each track of a clip, read from a file or from bytes in memory. Both public
 * forms wrap their source in a ClipBytes and share ReadSamples. That finds the movie box, reads
 * the stream format, and then takes one of two ways: a fragmented clip goes to ReadFragments, any
 * other has the sample tables of its tracks read one by one. The format must be read first, as it
 * decides the way and supplies the track handlers.
 */
#include "ClipSamples.h"

#include "BoxFields.h"
#include "Fragments.h"
#include "Mp4Boxes.h"
#include "Mp4Fields.h"
#include "SampleTableReader.h"
#include "StreamFormatReader.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace orvalen {
namespace {

constexpr FourCC kTrack{'t', 'r', 'a', 'k'};
constexpr FourCC kTrackHeader{'t', 'k', 'h', 'd'};
constexpr FourCC kMedia{'m', 'd', 'i', 'a'};
constexpr FourCC kMediaHeader{'m', 'd', 'h', 'd'};

// The box at the end of a path of types, each the first of its type
// inside the one before.
BoxHeaderRead Descend(ClipBytes& bytes, Box box, std::initializer_list<FourCC> path, std::uint64_t readEnd) {
    // Starts out as the given box, so an empty path gives that box back; otherwise the first step
    // that fails ends the descent with its condition.
    BoxHeaderRead read{ClipCondition::Intact, box};
    for (const FourCC& type : path) {
        read = FindChild(bytes, read.box, type, readEnd);
        if (read.condition != ClipCondition::Intact) return read;
    }
    return read;
}

ClipCondition ReadTableTrack(ClipBytes& bytes, const Box& trak, std::uint64_t movieEnd, TrackSamples& track) {
    const BoxHeaderRead header = FindChild(bytes, trak, kTrackHeader, movieEnd);
    if (header.condition != ClipCondition::Intact) return header.condition;
    BoxFields idFields(bytes, header.box);
    track.trackId = ReadTrackId(idFields);
    const BoxHeaderRead mdhd = Descend(bytes, trak, {kMedia, kMediaHeader}, movieEnd);
    if (mdhd.condition != ClipCondition::Intact) return mdhd.condition;
    BoxFields timeFields(bytes, mdhd.box);
    track.timeScale = ReadMediaHeader(timeFields).timeScale;
    // The field readers keep their condition, so both are asked here, before the sample tables are
    // read and the track is accepted.
    if (idFields.Condition() != ClipCondition::Intact) return idFields.Condition();
    if (timeFields.Condition() != ClipCondition::Intact) return timeFields.Condition();
    return ReadTrackTableSamples(bytes, trak, movieEnd, track.samples);
}

ClipSamplesRead Failed(ClipCondition condition) { return {condition, false, {}}; }

ClipSamplesRead ReadSamples(ClipBytes& bytes) {
    const TopLevelWalk walk = WalkTopLevelBoxes(bytes);
    // A failed read stays Unreadable, as it says nothing about the content; every other way of
    // having no movie box counts as Damaged.
    if (!walk.foundMovie) return Failed(walk.condition == ClipCondition::Unreadable ? walk.condition : ClipCondition::Damaged);
    const ClipCheckResult format = ReadStreamFormat(bytes, walk.movie);
    if (format.condition != ClipCondition::Intact) return Failed(format.condition);
    ClipSamplesRead read{ClipCondition::Intact, format.fragmented, {}};
    if (format.fragmented) {
        FragmentsRead fragments = ReadFragments(bytes, walk.movie, walk.fragments);
        read.condition = fragments.condition;
        // The tracks are handed over even when the condition is not Intact, unlike in the table
        // way below, where a failure gives no tracks.
        read.tracks = std::move(fragments.tracks);
        return read;
    }
    for (std::uint64_t offset = walk.movie.ContentOffset(); offset < walk.movie.End();) {
        const BoxHeaderRead box = ReadBoxHeader(bytes, offset, walk.movie.End(), kMovieStep);
        if (box.condition != ClipCondition::Intact) return Failed(box.condition);
        if (box.box.type == kTrack) {
            TrackSamples track;
            // The number of tracks gathered so far is the index of this one: the second track box
            // finds one track in the list and takes the handler at index 1. This needs the format
            // to list its tracks in the order of their boxes.
            track.handler = format.format.tracks[read.tracks.size()].handler;
            const ClipCondition condition = ReadTableTrack(bytes, box.box, walk.movie.End(), track);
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

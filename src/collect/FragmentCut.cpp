/*
 * Makes a copy of a fragmented clip that ends after the last sample lying whole in the file. The
 * end is found first, from the samples and the fragment boxes; then the bytes up to it are copied,
 * and the run counts and the size of the last top-level box are rewritten to agree with it. Last,
 * the kept length of one track is added up against the final copy. A clip that is not fragmented,
 * or whose structure does not read as intact, gives nothing.
 */
#include "FragmentCut.h"

#include "BoxWriter.h"
#include "ClipBytes.h"
#include "Fragments.h"
#include "Mp4Boxes.h"
#include "StreamFormatReader.h"

#include <algorithm>

namespace orvalen {
namespace {

constexpr FourCC kVideo{'v', 'i', 'd', 'e'};

} // namespace

std::optional<FragmentCutCopy> WholeSamplesCopy(std::string_view clip) {
    ClipBytes bytes(clip);
    const TopLevelWalk walk = WalkTopLevelBoxes(bytes);
    if (!walk.foundMovie) return std::nullopt;
    const ClipCheckResult format = ReadStreamFormat(bytes, walk.movie);
    if (format.condition != ClipCondition::Intact || !format.fragmented) return std::nullopt;
    const FragmentsRead read = ReadFragments(bytes, walk.movie, walk.fragments);
    if (read.condition != ClipCondition::Intact) return std::nullopt;

    const std::uint64_t fileSize = clip.size();
    // Subtracting avoids a sum that could overflow. In a file of 1000 bytes a sample of 100 at
    // offset 900 is inside, one at 901 is not.
    const auto inside = [fileSize](const ClipSample& s) {
        return s.offset <= fileSize && s.size <= fileSize - s.offset;
    };
    // Starting at the end of the movie box keeps that box whole even when no sample is inside.
    std::uint64_t end = walk.movie.End();
    for (const TrackSamples& track : read.tracks)
        for (const ClipSample& sample : track.samples)
            if (inside(sample)) end = std::max(end, sample.offset + sample.size);
    // A fragment's box that the end would cut goes whole: its samples lie
    // after it.
    for (const Box& moof : walk.fragments)
        if (moof.offset < end && end < moof.End()) end = moof.offset;

    FragmentCutCopy copy;
    copy.bytes.assign(clip.substr(0, static_cast<std::size_t>(end)));
    // A run whose count field lies beyond the end is not in the copy, so only counts that were
    // copied are rewritten, and only where some samples are lost.
    for (const RunPlace& run : read.runs)
        if (run.countAt + 4 <= end && run.samplesInside != run.sampleCount)
            PutBigEndian(copy.bytes, static_cast<std::size_t>(run.countAt), run.samplesInside, 4);
    // The top-level box that the end falls in, most often the torn "mdat",
    // ends there.
    for (std::uint64_t offset = 0; offset < end;) {
        const BoxHeaderRead box = ReadBoxHeader(bytes, offset, fileSize, 16);
        // A box that merely runs past the end of the file is expected here and is shortened below;
        // any other failure drops the bytes from that box on.
        if (box.condition != ClipCondition::Intact && !box.pastEnd) {
            copy.bytes.resize(static_cast<std::size_t>(offset));
            break;
        }
        if (box.box.End() > end) {
            // Too little is left even for the header, so the box is dropped, not shortened.
            if (end - offset < box.box.headerSize) {
                copy.bytes.resize(static_cast<std::size_t>(offset));
            } else if (box.box.headerSize == 16) {
                // A 16-byte header holds its size in the 8 bytes after the type, a shorter one in
                // its first 4. A box at 5000 with the end at 5600 gets the size 600.
                PutBigEndian(copy.bytes, static_cast<std::size_t>(offset) + 8, end - offset, 8);
            } else if (ReadBigEndian(reinterpret_cast<const unsigned char*>(clip.data()) + offset, 4) != 0) {
                // A box of size 0 runs to the end of the copy as it is.
                PutBigEndian(copy.bytes, static_cast<std::size_t>(offset), end - offset, 4);
            }
            break;
        }
        offset = box.box.End();
    }

    // What the copy keeps of the track measured, as the check counts it.
    bool measuredVideo = false;
    double measuredSeconds = -1;
    for (std::size_t t = 0; t < read.tracks.size(); ++t) {
        const TrackSamples& track = read.tracks[t];
        std::uint64_t kept = 0;
        std::uint64_t whole = 0;
        for (const ClipSample& sample : track.samples) {
            whole += sample.duration;
            // Measured against the copy, not the file, since the walk above may have made it
            // shorter than the end first found.
            if (inside(sample) && sample.offset + sample.size <= copy.bytes.size()) kept += sample.duration;
        }
        const bool video = track.handler == kVideo;
        const double seconds = track.timeScale == 0 ? 0.0 : static_cast<double>(whole) / track.timeScale;
        // The first video track is taken and ends the choice; without one, the longest track wins,
        // the earlier on a tie. Sound of 10 seconds followed by video of 8 gives the video's
        // ticks.
        if (!measuredVideo && (t == 0 || video || seconds > measuredSeconds)) {
            copy.keptTicks = kept;
            measuredSeconds = seconds;
        }
        if (video) measuredVideo = true;
    }
    return copy;
}

} // namespace orvalen

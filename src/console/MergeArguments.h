#pragma once
// The console program's command line: what it merges, where to, and how,
// read from its arguments without touching the disk, so that a wrong
// argument is refused before anything is searched or written.
#include "GmtOffsets.h"
#include "LongestVideo.h"
#include "RunChoices.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvalen {

enum class JoinWay { Own, Ffmpeg };

struct MergeOptions {
    std::u16string source;
    std::u16string target;
    // The camera's GMT offset in hours, one of the table's; "+9" as the
    // window starts.
    GmtOffset gmt = kGmtOffsets[kDefaultGmtOffset];
    LongestVideo longest = LongestVideo::NoLimit;
    std::u16string ffmpeg; // empty: the ffmpeg.exe beside the program
    LeftOutChoice leftOut = LeftOutChoice::MergeOthers;
    // A run whose newest clip is younger than this may still be growing.
    std::chrono::seconds settle = std::chrono::minutes(5);
    // --move-merged: where the clips of each video made and verified go;
    // empty when they stay.
    std::u16string moveMerged;
    // Own: a video of H.264 or H.265 clips with AAC, Opus or no sound (also
    // cut short) is joined by the program itself, and with G.711 or PCM
    // sound too once ffmpeg has encoded it to AAC; any other by ffmpeg;
    // Ffmpeg (--join ffmpeg):
    // every video by ffmpeg.
    JoinWay join = JoinWay::Own;
    // --timelapse SPEED: each video made, and each found made already, gets
    // a time-lapse of its key frames at this speed; 0 when none is made.
    std::uint32_t timelapse = 0;
    bool dryRun = false;
    bool help = false; // --help: the help text and nothing else
    bool version = false; // --version: the name and version and nothing else
};

// The options, or the one line that says which argument is wrong.
struct ParsedArguments {
    std::optional<MergeOptions> options;
    std::u16string error;
};

// `arguments` without the program's own name. Options may come anywhere,
// as "--name value" or "--name=value"; the two folders are the only
// arguments that are not options.
ParsedArguments ParseMergeArguments(std::span<const std::u16string> arguments);

// Where the program runs: Windows, with ffmpeg.exe beside it, or a POSIX
// system, with ffmpeg on PATH and SIGTERM as systemd's and a timer's stop.
enum class MergeHost { Windows, Posix };

// The text of --help, with the program's name and version text.
std::u16string MergeHelpText(std::u16string_view program, std::u16string_view version,
                             MergeHost host = MergeHost::Windows);

} // namespace orvalen

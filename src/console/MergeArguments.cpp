/*
 * Turns the console program's arguments into MergeOptions or a one-line error, and builds the help
 * text. ParseMergeArguments walks the arguments once from left to right: flags set a bool, folders
 * fill the source and then the target, and the other options take a value that is checked before
 * it is stored. The first wrong argument ends the walk with its error. Missing folders are looked
 * for only after the walk, so that help and version work without them. Nothing is kept between
 * calls.
 */
#include "MergeArguments.h"

#include "TimelapseSpeed.h"

#include <array>
#include <utility>

namespace orvalen {
namespace {

// A settle time of more than a day would keep a camera's last run waiting
// for ever on a nightly schedule.
constexpr std::chrono::seconds kLongestSettle = std::chrono::hours(24);

// ASCII digits only, so that `c - u'0'` in ReadSettle lies between 0 and 9.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::optional<LongestVideo> ReadLongest(std::u16string_view text) {
    constexpr std::array<std::pair<std::u16string_view, LongestVideo>, 4> kNames{{
        {u"none", LongestVideo::NoLimit},
        {u"15m", LongestVideo::QuarterHour},
        {u"1h", LongestVideo::Hour},
        {u"1d", LongestVideo::Day},
    }};
    // The match is exact, so "1H" or "60m" is refused; the caller words the error.
    for (const auto& [name, longest] : kNames) {
        if (text == name) return longest;
    }
    return std::nullopt;
}

// "0", or digits and a unit: "90s", "5m", "1h".
std::optional<std::chrono::seconds> ReadSettle(std::u16string_view text) {
    // The only form without a unit; "0s" also gives zero, by way of the unit below.
    if (text == u"0") return std::chrono::seconds(0);
    // At least one digit and a unit, at most six digits. The value thus stays at or below 999999,
    // and even as hours it cannot overflow the seconds.
    if (text.size() < 2 || text.size() > 7) return std::nullopt;
    long long value = 0;
    // Everything but the unit, read digit by digit: "90s" gives 9, then 90. A sign, a space or a
    // point is refused.
    for (char16_t c : text.substr(0, text.size() - 1)) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    std::chrono::seconds settle;
    switch (text.back()) {
    case u's':
        settle = std::chrono::seconds(value);
        break;
    case u'm':
        settle = std::chrono::minutes(value);
        break;
    case u'h':
        settle = std::chrono::hours(value);
        break;
    default:
        return std::nullopt;
    }
    // Compared after the conversion to seconds, so the limit is the same in each unit: "24h",
    // "1440m" and "86400s" pass, "25h" does not.
    if (settle > kLongestSettle) return std::nullopt;
    return settle;
}

std::optional<LeftOutChoice> ReadLeftOut(std::u16string_view text) {
    if (text == u"merge") return LeftOutChoice::MergeOthers;
    if (text == u"stop") return LeftOutChoice::Stop;
    return std::nullopt;
}

// Empty options are what tells the caller of an error; the text alone does not.
ParsedArguments Wrong(std::u16string text) { return {std::nullopt, std::move(text)}; }

std::u16string Quoted(std::u16string_view text) { return u"\"" + std::u16string(text) + u"\""; }

} // namespace

// An option given twice keeps its last value, since each one simply overwrites the field.
ParsedArguments ParseMergeArguments(std::span<const std::u16string> arguments) {
    MergeOptions options;
    // Also picks the field a folder goes to: 0 means the source, 1 the target.
    std::size_t folders = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string_view argument = arguments[i];
        // Tested before the folders, since "/?" would otherwise be taken for one.
        if (argument == u"--help" || argument == u"-h" || argument == u"/?") {
            options.help = true;
            continue;
        }
        if (argument == u"--version") {
            options.version = true;
            continue;
        }
        if (argument == u"--dry-run") {
            options.dryRun = true;
            continue;
        }
        // A bare "--" does not end the options: it passes this test and is refused below as
        // unknown. A folder whose name begins with "-" has to be given with a path before it, such
        // as "./-x".
        if (argument.size() < 2 || argument.substr(0, 2) != u"--") {
            // A folder; a lone "-" or "-x" is no folder a user means.
            if (!argument.empty() && argument[0] == u'-') return Wrong(u"unknown option " + Quoted(argument));
            if (argument.empty()) return Wrong(u"an empty folder name");
            if (folders == 2) return Wrong(u"one folder too many: " + Quoted(argument));
            // "E:\Videos\" and "E:\" name the folders "E:\Videos" and the
            // drive's root; the videos' paths add one separator of their own.
            std::u16string_view folder = argument;
            // One character is kept, so "/" remains the root instead of becoming empty, while
            // "E:\" becomes "E:".
            while (folder.size() > 1 && (folder.back() == u'\\' || folder.back() == u'/'))
                folder.remove_suffix(1);
            (folders++ == 0 ? options.source : options.target) = folder;
            continue;
        }
        std::u16string_view name = argument;
        std::u16string value;
        // Split at the first "=", so a value may hold more of them: "--ffmpeg=/a=b" gives "/a=b".
        // "--settle=" has an empty value, not a missing one, and does not take the next argument.
        const std::size_t equals = argument.find(u'=');
        if (equals != std::u16string_view::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        // Each name here needs a branch in the chain below. The last branch, which reads a settle
        // time, takes whatever the others leave, so a name added only here would be read as one.
        constexpr std::array<std::u16string_view, 8> kValued{u"--gmt",    u"--longest",     u"--ffmpeg", u"--left-out",
                                                             u"--settle", u"--move-merged", u"--join",   u"--timelapse"};
        bool known = false;
        for (std::u16string_view valued : kValued)
            known = known || name == valued;
        // Checked before a value is fetched, so that a mistyped option at the end is called
        // unknown rather than short of a value.
        if (!known) return Wrong(u"unknown option " + Quoted(name));
        if (equals == std::u16string_view::npos) {
            // The value may begin with "-", as an offset west of GMT does.
            if (i + 1 == arguments.size()) return Wrong(std::u16string(name) + u" needs a value");
            // Steps over the value, so the walk does not read it as an argument too. It is taken
            // whatever it looks like: after "--ffmpeg", even "--dry-run" is the path.
            value = arguments[++i];
        }
        if (name == u"--gmt") {
            const std::optional<GmtOffset> gmt = ReadGmtOffset(value);
            if (!gmt) return Wrong(u"--gmt takes a whole number of hours from -12 to +12, not " + Quoted(value));
            options.gmt = *gmt;
        } else if (name == u"--longest") {
            const std::optional<LongestVideo> longest = ReadLongest(value);
            if (!longest) return Wrong(u"--longest takes none, 15m, 1h or 1d, not " + Quoted(value));
            options.longest = *longest;
        } else if (name == u"--ffmpeg") {
            // An empty path in the options stands for the default ffmpeg, so an empty value would
            // pass for no choice at all.
            if (value.empty()) return Wrong(u"--ffmpeg needs the path of an ffmpeg.exe");
            options.ffmpeg = value;
        } else if (name == u"--left-out") {
            const std::optional<LeftOutChoice> choice = ReadLeftOut(value);
            if (!choice) return Wrong(u"--left-out takes merge or stop, not " + Quoted(value));
            options.leftOut = *choice;
        } else if (name == u"--move-merged") {
            // Empty means that the clips stay where they are, so it cannot be accepted as a
            // folder.
            if (value.empty()) return Wrong(u"--move-merged needs a folder");
            std::u16string_view folder = value;
            while (folder.size() > 1 && (folder.back() == u'\\' || folder.back() == u'/'))
                folder.remove_suffix(1);
            // The assignment copies the text; `folder` only looks into `value`, which ends with
            // this pass of the loop.
            options.moveMerged = folder;
        } else if (name == u"--join") {
            // With both words checked here, the next line can take anything but "own" as ffmpeg.
            if (value != u"own" && value != u"ffmpeg") return Wrong(u"--join takes own or ffmpeg, not " + Quoted(value));
            options.join = value == u"own" ? JoinWay::Own : JoinWay::Ffmpeg;
        } else if (name == u"--timelapse") {
            const std::optional<std::uint32_t> speed = ParseTimelapseSpeed(value);
            if (!speed) return Wrong(u"--timelapse takes a speed such as 60x or 600x, not " + Quoted(value));
            options.timelapse = *speed;
        } else {
            const std::optional<std::chrono::seconds> settle = ReadSettle(value);
            if (!settle)
                return Wrong(u"--settle takes 0 or a time such as 90s, 5m or 1h, up to 24h, not " + Quoted(value));
            options.settle = *settle;
        }
    }
    // Reached only when every argument was right: "--help --foo" still gives the error. The
    // folders may be empty in this result, so the caller has to look at help and version before
    // using them.
    if (options.help || options.version) return {std::move(options), {}};
    if (folders == 0) return Wrong(u"the source folder and the target folder are missing");
    // A single folder is always the source, so only the target can be missing here.
    if (folders == 1) return Wrong(u"the target folder is missing");
    return {std::move(options), {}};
}

// The host changes two passages, the default of --ffmpeg and the exit statuses of a stop; the rest
// is shared. The defaults are written out in the text, so a changed default in MergeOptions has to
// be changed here too.
std::u16string MergeHelpText(std::u16string_view program, std::u16string_view version, MergeHost host) {
    const std::u16string name(program);
    const bool posix = host == MergeHost::Posix;
    const std::u16string ffmpegLine =
        posix ? u"  --ffmpeg PATH        the ffmpeg to run (default: ffmpeg found on PATH)\n"
              : u"  --ffmpeg PATH        the ffmpeg.exe to run (default: the one beside " + name + u")\n";
    // A view is enough, as both texts are literals that live as long as the program; the --ffmpeg
    // line above holds the program's name and has to be a string.
    const std::u16string_view stopped =
        posix ? u"planned, 2 a wrong argument, 3 another merge into TARGET is running, 130 stopped\n"
                u"with Ctrl+C or SIGHUP, 143 stopped with SIGTERM.\n"
              : u"planned, 2 a wrong argument, 3 another merge into TARGET is running, 130 stopped\n"
                u"with Ctrl+C.\n";
    // Neighbouring literals are joined by the compiler, so a "+" stands only beside a piece known
    // at run time. The spaces in the literals make the columns, and a continued line starts under
    // its description.
    return name + u" " + std::u16string(version) +
           u" - joins a camera's one-minute clips into long videos, without a window:\n"
           u"by itself where it can, with ffmpeg where it cannot (--join).\n"
           u"\n"
           u"Usage: " +
           name +
           u" SOURCE TARGET [options]\n"
           u"\n"
           u"  SOURCE               the folder that holds the camera's recordings (hour folders\n"
           u"                       such as 2019Y07M18D08H with clips such as 39M00S.mp4)\n"
           u"  TARGET               the folder the videos go to; it must exist\n"
           u"  --gmt OFFSET         the camera's offset from GMT in whole hours, -12 to +12\n"
           u"                       (default +9); it names the videos\n"
           u"  --longest LENGTH     none, 15m, 1h or 1d: cut videos at the quarter hour, the\n"
           u"                       hour or midnight (default none: one video per run)\n" +
           ffmpegLine +
           u"  --left-out CHOICE    clips that cannot be merged (missing, empty, unreadable,\n"
           u"                       damaged): merge the others and list them (merge, the\n"
           u"                       default), or list them and merge nothing (stop)\n"
           u"  --settle TIME        a run whose newest clip was written less than TIME ago\n"
           u"                       may still be recording and is left for the next time:\n"
           u"                       0, or such as 90s, 5m, 1h (default 5m)\n"
           u"  --move-merged DIR    once a video is made and its own index shows every picture\n"
           u"                       and the sound of its clips, move those clips into DIR,\n"
           u"                       below the source folder's name (DIR/Porch/...); DIR must\n"
           u"                       be on the source's drive\n"
           u"  --join WAY           own: clips of H.264 or H.265 with AAC, Opus or no sound,\n"
           u"                       also cut short, are joined by this program, and so are\n"
           u"                       those with G.711 or PCM sound, which ffmpeg encodes to\n"
           u"                       AAC for it; others by ffmpeg (the default); ffmpeg:\n"
           u"                       every video by ffmpeg\n"
           u"  --timelapse SPEED    also write NAME_timelapse.mp4 beside each video made and each\n"
           u"                       found made already without one: its key frames only, each\n"
           u"                       shown for its time divided by SPEED (such as 60x: a day\n"
           u"                       in 24 min), at most 30 a second, no sound; one that\n"
           u"                       fails makes the exit status 1\n"
           u"  --dry-run            print what would be done and write nothing\n"
           u"  --help               this text\n"
           u"  --version            the program's name and version\n"
           u"\n"
           u"A video whose name is in TARGET already is skipped, so running again does no harm.\n"
           u"Each video is written under a name ending in .joining.mp4 and gets its own name\n"
           u"only when all of it is joined; ffmpeg's output is kept in a .log file beside a\n"
           u"video that ffmpeg failed to join.\n"
           u"\n"
           u"Exit status: 0 every video was made or skipped, 1 a video failed or could not be\n" +
           std::u16string(stopped);
}

} // namespace orvalen

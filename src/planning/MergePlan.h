#pragma once
// The work behind the Run button, as a plan and without touching the disk:
// splits the ordered clips into groups of clips that follow one another and
// gives the concat list of every group and the merge script, each with its
// path; the script with its exact bytes, each list with the clips it names,
// whose bytes are made when it is written (ListBytes). Writing them and
// starting the script is the executor's job (src/run).
//
// The plan is a function of its inputs alone: what it needs from the machine
// (the console's code page, the user's date and time separators) is read by
// whoever runs the merge and passed in.
#include "CodePage.h"
#include "DateTimeSeparators.h"
#include "LongestVideo.h"
#include "MergeText.h"
#include "StreamFormat.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// One clip of the list, as the planner needs it.
struct PlanItem {
    std::u16string_view path; // as the list holds it; must outlive the planning
    // A clip that cannot be merged still takes its part in grouping and
    // naming, so that groups and names are those of a run where every clip
    // is sound, but it is left out of its group's list; a group left without
    // clips gets no list and no command.
    bool leftOut = false;
    // The clip's stream format, owned by the caller (the window's check
    // result); nothing for a clip that is left out. A group joins clips of
    // one format only: an intact clip that continues a group in time but
    // whose format differs from that of the group's first intact clip opens a
    // new group, since ffmpeg would keep the streams of the first clip and
    // silently drop or misdescribe the rest. No format at all is a format of
    // its own, so a list planned without formats groups by time alone.
    const StreamFormat* format = nullptr;
    // A merged clip whose data was cut short: its group's command lets
    // ffmpeg drop the part-frame at its end (GroupClips::SomeCutShort).
    bool cutShort = false;
    // What the list names for a merged clip when not its path: a copy of
    // it, rebuilt beside the lists, by its name relative to them.
    std::u16string_view listedAs{};
};

// Every path as a clip that is merged.
std::vector<PlanItem> IntactItems(std::span<const std::u16string> paths);

struct MergeInputs {
    std::span<const PlanItem> items; // in list order; the plan's lists refer to them
    std::u16string offset_text;      // "+9", "-5", "+0", ...
    std::u16string target_dir;       // where ffmpeg writes the videos
    std::u16string tmp_dir;          // the folder for the lists and the script, used unchanged
    std::u16string cur_dir;          // where the script expects ffmpeg.exe
    // The code page that cmd will read the script in (ConsoleCodePage()).
    CodePage consoleCodePage;
    // What an invalid clip date is spelt with in its error
    // (UserDateTimeSeparators()); the names never depend on them.
    DateTimeSeparators dateTimeSeparators;
    // Where runs are cut into videos of their own; with no limit, a run is
    // one video. Otherwise a run, as grouped by time and format, is cut
    // wherever the local clock that names the videos (the clip's time with
    // the offset) crosses a boundary of that length between one clip and
    // the next: each clip belongs to the piece in which it starts, and each
    // piece is named after its own first clip.
    LongestVideo longest = LongestVideo::NoLimit;
};

// A file of the plan: where it goes and what it holds.
struct PlannedFile {
    std::u16string path;
    std::string bytes;

    friend bool operator==(const PlannedFile&, const PlannedFile&) = default;
};

// A group's concat list: where it goes and which clips it names. The list
// is a function of its clips, so the plan keeps their places rather than
// their bytes, and the bytes of one list at a time exist while it is
// written.
struct PlannedList {
    std::u16string path;
    // The group's items in list order, [first, end); the list names those
    // that are not left out, at least one.
    std::size_t first = 0;
    std::size_t end = 0;
    // The video the group becomes, and ffmpeg's arguments up to it: the
    // script's command line for the group is made from these
    // (GroupCommandLine), and a front end that starts ffmpeg itself passes
    // them as they are, followed by the video's path or a name of its own.
    std::u16string video;
    std::vector<std::u16string> arguments;

    friend bool operator==(const PlannedList&, const PlannedList&) = default;
};

// The lists refer to the items the plan was made from (MergeInputs::items)
// by their places: those items, and the paths they view, must stay as they
// were, and alive, until every list has been made (ListBytes, WritePlan).
struct MergePlan {
    std::vector<PlannedList> lists; // in the order of the script's commands
    PlannedFile script;
};

// Raises AppError for an invalid clip date ("'%s' is not a valid date and
// time") and an offset that is no integer ("'%s' is not a valid integer
// value"), for the first item in list order that has one. The offset is
// read at the first item, so a list without items plans only the clean-up.
// The errors do not depend on tmp_dir, and a plan holds no list's bytes, so
// planning again (say, once to refuse a clip before the run folder exists
// and once with the folder's final name) costs one pass over the items.
MergePlan PlanMerge(const MergeInputs& inputs);

// The bytes of a planned list, from the items the plan was made from:
// "file '{path}'" and CR LF for every clip of the group that is merged, in
// UTF-8 (MergeText).
std::string ListBytes(std::span<const PlanItem> items, const PlannedList& list);

// The same bytes into `bytes`, which is cleared first and keeps its room,
// so that one buffer serves every list of a plan.
void EncodeList(std::span<const PlanItem> items, const PlannedList& list, ConcatList& bytes);

// tmp_dir + "\qv_veyo_int.bat"
std::u16string MergeScriptPath(const std::u16string& tmp_dir);

} // namespace orvalen

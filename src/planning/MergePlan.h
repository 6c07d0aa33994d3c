#pragma once
// The work behind the Run button, as a plan and without touching the disk:
// splits the ordered clips into groups of clips that follow one another and
// gives the concat list of every group and the merge script, each with its
// path and the exact bytes to write. Writing them and starting the script is
// the executor's job (src/run).
#include "StreamFormat.h"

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
};

// Every path as a clip that is merged.
std::vector<PlanItem> IntactItems(std::span<const std::u16string> paths);

struct MergeInputs {
    std::span<const PlanItem> items; // in list order
    std::u16string offset_text;      // "+9", "-5", "+0", ...
    std::u16string target_dir;       // where ffmpeg writes the videos
    std::u16string tmp_dir;          // the folder for the lists and the script, used unchanged
    std::u16string cur_dir;          // where the script expects ffmpeg.exe
};

// A file of the plan: where it goes and what it holds.
struct PlannedFile {
    std::u16string path;
    std::string bytes;

    friend bool operator==(const PlannedFile&, const PlannedFile&) = default;
};

struct MergePlan {
    std::vector<PlannedFile> lists; // in the order of the script's commands
    PlannedFile script;
};

// Raises AppError for an invalid clip date ("'%s' is not a valid date and
// time") and an offset that is no integer ("'%s' is not a valid integer
// value"), for the first item in list order that has one. The offset is
// read at the first item, so a list without items plans only the clean-up.
MergePlan PlanMerge(const MergeInputs& inputs);

// tmp_dir + "\qv_veyo_int.bat"
std::u16string MergeScriptPath(const std::u16string& tmp_dir);

} // namespace orvalen

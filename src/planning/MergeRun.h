#pragma once
// The work behind the Run button, apart from the window: splits the ordered
// clip paths into groups of clips that follow one another, writes one concat
// list per group into the temporary folder as soon as the group ends, then
// the merge script, and hands the script to `openScript`.
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace orvalen {

struct MergeInputs {
    std::span<const std::u16string> items; // clip paths, in list order
    std::u16string offset_text;            // "+9", "-5", "+0", ...
    std::u16string target_dir;             // where ffmpeg writes the videos
    std::u16string tmp_dir;                // the folder for the lists and the script, used unchanged
    std::u16string cur_dir;                // where the script expects ffmpeg.exe
    // One flag per item: true for a clip that cannot be merged. Such a clip
    // still takes its part in grouping and naming, so that groups and names
    // are those of a run where every clip is sound, but it is left out of
    // its group's list; a group left without clips gets no list and no
    // command. Empty: every item is merged.
    std::vector<bool> left_out = {};
};

using OpenScript = std::function<void(const std::u16string& scriptPath)>;

// Raises AppError for an invalid clip date, an offset that is no integer and
// a file that cannot be written; the lists written before stay, and then no
// script is written and nothing is opened.
void RunMerge(const MergeInputs& inputs, const OpenScript& openScript);

// tmp_dir + "\qv_veyo_int.bat"
std::u16string MergeScriptPath(const std::u16string& tmp_dir);

} // namespace orvalen

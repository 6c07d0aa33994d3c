#include "MergePlan.h"

#include "ClipPath.h"
#include "DateTime.h"
#include "MergeText.h"
#include "Mp4SoundCopy.h"
#include "NameText.h"
#include "OffsetText.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace orvalen {
namespace {

// A clip's time of day as its path spells it, never shifted.
struct TMyTime {
    std::int32_t h = 0;
    std::int32_t m = 0;
    std::int32_t s = 0;
};

// The continuity rule, exactly as the camera's numbering is read: the dates
// are not compared, and the seconds only on the step from minute 59 to 0.
bool ContinuesGroup(const TMyTime& previous, const TMyTime& current) {
    const bool hourTest =
        current.h == previous.h || current.h - previous.h == 1 || (previous.h == 23 && current.h == 0);
    const bool minuteTest = current.m - previous.m == 1 || (previous.m == 59 && current.m == 0 && current.s == 0);
    return hourTest && minuteTest;
}

// Which piece of the local clock `local` falls in, counted from the
// calendar's epoch: every quarter hour, hour or day a new one. The epoch is
// a midnight and every length divides a day, so the pieces begin at :00,
// :15, :30, :45, at the full hour or at midnight. Without a limit every
// time is in the one piece.
std::int64_t ClockPiece(DateTime local, LongestVideo longest) {
    using QuarterHours = std::chrono::duration<std::int64_t, std::ratio<15 * 60>>;
    switch (longest) {
    case LongestVideo::NoLimit:
        break;
    case LongestVideo::QuarterHour:
        return std::chrono::floor<QuarterHours>(local).time_since_epoch().count();
    case LongestVideo::Hour:
        return std::chrono::floor<std::chrono::hours>(local).time_since_epoch().count();
    case LongestVideo::Day:
        return std::chrono::floor<std::chrono::days>(local).time_since_epoch().count();
    }
    return 0;
}

// A camera folder straight in a drive's root is named like "D:". In a file
// name the colon would make NTFS write into an alternate data stream of a
// file "D", hiding the list and the video, so it is left out there.
std::u16string GroupNamePrefix(std::u16string_view cam_name) {
    std::u16string prefix;
    for (char16_t c : cam_name) {
        if (c != u':') prefix += c;
    }
    return prefix;
}

// The items of the open group, [first, end), and whether any of them is
// merged: a group of clips that are all left out gets no list.
struct GroupItems {
    std::size_t first = 0;
    std::size_t end = 0;
    bool merged = false;
    bool cutShort = false; // a merged clip of the group is cut short
};

// The run state of one Run, and the steps that open, grow and end a group.
class TMergeRun {
public:
    explicit TMergeRun(const MergeInputs& inputs) : inputs_(inputs), tmp_dir(inputs.tmp_dir) {}

    MergePlan Plan() {
        const std::size_t count = inputs_.items.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::u16string_view item = inputs_.items[i].path;
            itemLeftOut_ = inputs_.items[i].leftOut;
            itemFormat_ = inputs_.items[i].format;
            const ClipStamp stamp = ReadClipStamp(item);
            myDate = EncodeDateTime(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second, 0,
                                    inputs_.dateTimeSeparators);
            // The offset text is the same for every item: it is converted
            // once, at the first item, where its error would first arise.
            if (i == 0) offsetHours_ = StrToInt(inputs_.offset_text);
            myDate = IncMinute(myDate, std::int64_t{offsetHours_} * 60, inputs_.dateTimeSeparators);
            t1 = {stamp.hour, stamp.minute, stamp.second};
            if (i == 0) cam_name = GetCameraName(item);
            const std::int64_t piece = ClockPiece(myDate, inputs_.longest);
            if (i == 0) {
                create_new_list(i);
            } else if (ContinuesGroup(t2, t1) && !ChangesFormat()) {
                if (piece == previousPiece_) {
                    add_new_one(i);
                } else {
                    // The run goes on across a boundary of the longest
                    // video: its clips from here on are a video of their
                    // own, still held to the format of the run's first
                    // merged clip.
                    save_the_previous_list();
                    OpenList(i);
                }
            } else {
                save_the_previous_list();
                create_new_list(i);
            }
            t2 = t1;
            previousPiece_ = piece;
        }
        save_the_previous_list();
        myBatch.push_back(CleanupLine(tmp_dir));
        plan_.script = {MergeScriptPath(tmp_dir), EncodeMergeScript(myBatch, inputs_.consoleCodePage)};
        return std::move(plan_);
    }

private:
    void create_new_list(std::size_t new_item) {
        groupFormat_ = std::nullopt;
        OpenList(new_item);
    }

    // A list from `new_item` on, named after it, in the format the run has
    // so far.
    void OpenList(std::size_t new_item) {
        myList = {new_item, new_item + 1, !itemLeftOut_, IsCutShort(new_item)};
        NoteFormat();
        const std::u16string time = FormatGroupTime(myDate);
        const std::u16string prefix = GroupNamePrefix(cam_name);
        target_video_group = UniqueGroupName(prefix.empty() ? time : prefix + u"_" + time);
    }

    void add_new_one(std::size_t new_item) {
        NoteFormat();
        myList.end = new_item + 1;
        if (!itemLeftOut_) myList.merged = true;
        if (IsCutShort(new_item)) myList.cutShort = true;
    }

    bool IsCutShort(std::size_t item) const { return !itemLeftOut_ && inputs_.items[item].cutShort; }

    // A clip that is left out is never joined, so its format (it has none)
    // decides nothing; the group's format is that of its first intact clip.
    bool ChangesFormat() const { return !itemLeftOut_ && groupFormat_ && !SameFormat(*groupFormat_, itemFormat_); }

    void NoteFormat() {
        if (!itemLeftOut_ && !groupFormat_) groupFormat_ = itemFormat_;
    }

    // The window keeps a format object per clip, so equal formats are as a
    // rule different objects and are compared track by track; a caller that
    // shares one object between clips is spared that.
    static bool SameFormat(const StreamFormat* a, const StreamFormat* b) { return a == b || (a && b && *a == *b); }

    void save_the_previous_list() {
        if (!myList.merged) return;
        const StreamFormat* format = groupFormat_.value_or(nullptr);
        const GroupSound sound =
            NeedsSoundConversion(format) ? GroupSound::ConvertToAac(ConvertedSoundKbps(format)) : GroupSound::Copy();
        const GroupClips clips = myList.cutShort ? GroupClips::SomeCutShort : GroupClips::Whole;
        std::u16string list = ConcatListPath(tmp_dir, target_video_group);
        std::u16string video = GroupVideoPath(inputs_.target_dir, target_video_group);
        std::vector<std::u16string> arguments = GroupArguments(list, sound, clips);
        myBatch.push_back(GroupCommandLine(inputs_.cur_dir, arguments, list, video));
        plan_.lists.push_back({std::move(list), myList.first, myList.end, std::move(video), std::move(arguments)});
    }

    // Every group takes the camera name of the first clip, so two groups
    // that start at the same local time get the same name, such as clips of
    // two cameras recorded at the same minutes. The later list would then
    // replace the earlier one and those clips would never be merged; the
    // later group gets the first free suffix "_2", "_3", ... instead.
    std::u16string UniqueGroupName(const std::u16string& name) {
        std::u16string unique = name;
        for (int suffix = 2; usedNames_.contains(unique); ++suffix) {
            unique = NumberedName(name, suffix);
        }
        usedNames_.insert(unique);
        return unique;
    }

    const MergeInputs& inputs_;
    MergePlan plan_;
    std::unordered_set<std::u16string> usedNames_;
    bool itemLeftOut_ = false; // the item at hand is not merged
    const StreamFormat* itemFormat_ = nullptr;
    // The format of the open group's first intact clip; none while the group
    // holds only clips that are left out.
    std::optional<const StreamFormat*> groupFormat_;

    GroupItems myList;
    std::vector<std::u16string> myBatch;
    std::u16string cam_name;
    std::u16string tmp_dir;
    std::u16string target_video_group;
    DateTime myDate{};
    TMyTime t1;
    TMyTime t2;
    std::int32_t offsetHours_ = 0;
    std::int64_t previousPiece_ = 0; // the clock piece of the item before
};

} // namespace

std::vector<PlanItem> IntactItems(std::span<const std::u16string> paths) {
    std::vector<PlanItem> items;
    items.reserve(paths.size());
    for (const std::u16string& path : paths)
        items.push_back({path});
    return items;
}

std::u16string MergeScriptPath(const std::u16string& tmp_dir) {
    return tmp_dir + u"\\" + std::u16string(kListPrefix) + u"veyo_int.bat";
}

MergePlan PlanMerge(const MergeInputs& inputs) { return TMergeRun(inputs).Plan(); }

void EncodeList(std::span<const PlanItem> items, const PlannedList& list, ConcatList& bytes) {
    // A plan used with other items than its own would write wrong lists
    // without a sign; a range past their end at least is caught.
    if (list.first > list.end || list.end > items.size())
        throw std::out_of_range("a planned list refers to items the plan was not made from");
    bytes.clear();
    for (const PlanItem& item : items.subspan(list.first, list.end - list.first)) {
        if (!item.leftOut) bytes.Add(item.listedAs.empty() ? item.path : item.listedAs);
    }
}

std::string ListBytes(std::span<const PlanItem> items, const PlannedList& list) {
    ConcatList bytes;
    EncodeList(items, list, bytes);
    return bytes.Bytes();
}

} // namespace orvalen

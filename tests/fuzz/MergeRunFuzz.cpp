// A whole run: the plan of PlanMerge for any sequence of clip paths, stream
// formats and clips left out, and any offset, under each longest video,
// held to the grouping, naming and files that the clips' stamps and formats
// call for, all in memory. That the executor writes exactly the plan is a
// test of its own (tests/run).
#include "AppError.h"
#include "CalendarReference.h"
#include "ErrorTexts.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "LayoutReference.h"
#include "MergePlan.h"
#include "ScriptLines.h"
#include "TextReference.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>

using namespace orvalen;
using namespace orvalen::fuzz;

namespace {

using Stamp = std::array<int, 6>; // year, month, day, hour, minute, second

std::u16string Digits(int value, int width) {
    std::u16string text(static_cast<std::size_t>(width), u'0');
    for (int i = width - 1; i >= 0; --i, value /= 10)
        text[static_cast<std::size_t>(i)] = static_cast<char16_t>(u'0' + value % 10);
    return text;
}

// The stamp one minute on, carried through the calendar when the stamp is
// a valid date and time; otherwise only the minute digits move.
Stamp NextMinute(Stamp s) {
    if (!ReferenceIsValid(s[0], s[1], s[2], s[3], s[4], s[5], 0)) {
        s[4] = (s[4] + 1) % 100;
        return s;
    }
    const std::int64_t minutes = DaysFromCivil(s[0], s[1], s[2]) * 1440 + s[3] * 60 + s[4] + 1;
    const CivilDate date = CivilFromDays(FloorDiv(minutes, 1440));
    const std::int64_t of_day = minutes - FloorDiv(minutes, 1440) * 1440;
    return {static_cast<int>(date.year % 10000), date.month, date.day, static_cast<int>(of_day / 60),
            static_cast<int>(of_day % 60),       s[5]};
}

// A few formats as cameras write them: two picture sizes, another codec,
// H.265 of two encoder settings (other parameter sets, the same size and
// codec), and sound.
const StreamFormat kFormats[] = {
    {{{{'v', 'i', 'd', 'e'}, {'a', 'v', 'c', '1'}, 640, 360, 0, 0}}},
    {{{{'v', 'i', 'd', 'e'}, {'a', 'v', 'c', '1'}, 1280, 720, 0, 0}}},
    {{{{'v', 'i', 'd', 'e'}, {'h', 'v', 'c', '1'}, 640, 360, 0, 0, 0x5EED0001}}},
    {{{{'v', 'i', 'd', 'e'}, {'h', 'v', 'c', '1'}, 640, 360, 0, 0, 0x5EED0002}}},
    {{{{'v', 'i', 'd', 'e'}, {'a', 'v', 'c', '1'}, 640, 360, 0, 0},
      {{'s', 'o', 'u', 'n'}, {'m', 'p', '4', 'a'}, 0, 0, 1, 8000}}},
};
constexpr std::size_t kFormatCount = std::size(kFormats);
constexpr std::size_t kLeftOut = kFormatCount; // in place of a format: the clip is left out

struct RunCase {
    std::vector<std::u16string> items;
    std::vector<Stamp> stamps;
    std::vector<std::size_t> formats; // index into kFormats, or kLeftOut
    std::u16string offset;
    std::u16string target;
    std::u16string cur_dir;
};

// Clips of one or more camera folders: fresh stamps with any digits or
// with values in range, the next minute (a clip that continues), or the
// same stamp again (a clip from another folder at the same time); each in
// the format of the clip before it, another one, or left out.
RunCase MakeCase(FuzzInput& input) {
    RunCase run;
    const std::uint8_t offset_kind = input.Byte() % 3;
    if (offset_kind == 0) {
        const std::uint8_t hours = input.Byte();
        run.offset = (hours & 0x80 ? u"-" : u"+") + Digits(hours % 13, hours % 13 < 10 ? 1 : 2);
    } else if (offset_kind == 1) {
        const std::int32_t hours = input.Int32();
        const std::string sign = hours >= 0 && input.Byte() % 2 ? "+" : "";
        const std::string text = sign + std::to_string(hours);
        run.offset.assign(text.begin(), text.end());
    } else {
        run.offset = input.Text();
    }
    run.target = input.PathText();
    run.cur_dir = input.PathText();

    std::u16string folder = u"D:\\Cams\\Porch\\";
    Stamp stamp{2019, 7, 18, 8, 39, 0};
    std::size_t format = 0;
    while (!input.Empty() && run.items.size() < 48) {
        const std::uint8_t op = input.Byte();
        if (op & 0x04) folder = input.PathText();
        switch (op & 0x03) {
        case 0:
            stamp = {static_cast<int>(input.Uint32() % 10000)};
            for (std::size_t i = 1; i < 6; ++i)
                stamp[i] = input.Byte() % 100;
            break;
        case 1:
            stamp = {1 + static_cast<int>(input.Uint32() % 9999),
                     1 + input.Byte() % 12,
                     1 + input.Byte() % 31,
                     input.Byte() % 24,
                     input.Byte() % 60,
                     input.Byte() % 60};
            break;
        case 2:
            stamp = NextMinute(stamp);
            if (op & 0x10) stamp[5] = input.Byte() % 60;
            break;
        default:
            break;
        }
        std::u16string extension = u"mp4";
        if (op & 0x08) extension = (input.PathText() + u"xxx").substr(0, 3);
        run.items.push_back(folder + Digits(stamp[0], 4) + u"Y" + Digits(stamp[1], 2) + u"M" + Digits(stamp[2], 2) +
                            u"D" + Digits(stamp[3], 2) + u"H\\" + Digits(stamp[4], 2) + u"M" + Digits(stamp[5], 2) +
                            u"S." + extension);
        run.stamps.push_back(stamp);
        switch (op >> 5) {
        case 4:
            format = (format + 1) % kFormatCount;
            break;
        case 5:
            format = input.Byte() % kFormatCount;
            break;
        default:
            break;
        }
        run.formats.push_back(op >> 5 == 6 ? kLeftOut : format);
        Check(ReferenceIsClipPath(run.items.back()), "the generator makes clip paths",
              [&] { return Show(run.items.back()); });
    }
    return run;
}

// The offset as an optional sign and decimal digits within 32 bits.
std::optional<std::int64_t> ReferenceOffset(std::u16string_view text) {
    std::size_t i = text.starts_with(u"+") || text.starts_with(u"-") ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
        if (text[k] < u'0' || text[k] > u'9') return std::nullopt;
        value = value * 10 + (text[k] - u'0');
        if (value > std::int64_t{1} << 31) return std::nullopt;
    }
    if (text.starts_with(u"-")) value = -value;
    if (value > 2147483647) return std::nullopt;
    return value;
}

// A clip continues the previous one in time when its hour is the previous one's or the
// next on the clock face, and its minute the next on the clock face, where
// the step from 59 to 0 counts only for a clip on second 0.
bool ReferenceContinues(const Stamp& previous, const Stamp& current) {
    const int hour_step = ((current[3] - previous[3]) % 24 + 24) % 24;
    const int minute_step = ((current[4] - previous[4]) % 60 + 60) % 60;
    return hour_step <= 1 && minute_step == 1 && (current[4] != 0 || current[5] == 0);
}

// The length of the pieces of the local clock, in milliseconds; none
// without a limit.
std::optional<std::int64_t> PieceLength(LongestVideo longest) {
    switch (longest) {
    case LongestVideo::NoLimit:
        break;
    case LongestVideo::QuarterHour:
        return std::int64_t{15} * 60000;
    case LongestVideo::Hour:
        return std::int64_t{60} * 60000;
    case LongestVideo::Day:
        return std::int64_t{24} * 60 * 60000;
    }
    return std::nullopt;
}

struct Expected {
    std::vector<std::size_t> group_starts; // first items of the groups, then the item count or the failing item
    std::vector<std::u16string> group_times;
    std::optional<std::u16string> error; // with the index of the item that raises it
    std::size_t error_item = 0;
};

Expected Expect(const RunCase& run, LongestVideo longest) {
    Expected expected;
    const std::optional<std::int64_t> piece_length = PieceLength(longest);
    // The piece of the clock that the item before started in: counted in
    // whole lengths from the calendar's zero, a midnight, so that the
    // pieces begin at the quarter hours, the hours or midnight.
    std::int64_t previous_piece = 0;
    const std::optional<std::int64_t> offset = ReferenceOffset(run.offset);
    // The format of the last clip that is merged since the last break in
    // time: ffmpeg joins clips of one format only, so a merged clip of
    // another format starts a group even where the clips follow one another.
    std::optional<std::size_t> stretch_format;
    for (std::size_t i = 0; i < run.items.size(); ++i) {
        const Stamp& s = run.stamps[i];
        std::string error;
        if (!ReferenceIsValid(s[0], s[1], s[2], s[3], s[4], s[5], 0)) {
            error = ReferenceInvalidText(s[0], s[1], s[2], s[3], s[4], s[5], 0);
        } else if (!offset) {
            expected.error = u"'" + run.offset + u"' is not a valid integer value";
        } else {
            const std::int64_t ms = ReferenceMilliseconds(s[0], s[1], s[2], s[3], s[4], s[5], 0) + *offset * 3600000;
            const std::int64_t days = FloorDiv(ms, 86400000);
            const CivilDate date = CivilFromDays(days);
            const std::int64_t of_day = ms - days * 86400000;
            if (date.year < 1 || date.year > 9999) {
                error = ReferenceInvalidText(date.year, date.month, date.day, of_day / 3600000, of_day / 60000 % 60,
                                             of_day / 1000 % 60, 0);
            } else {
                const bool merged = run.formats[i] != kLeftOut;
                const bool continues = i > 0 && ReferenceContinues(run.stamps[i - 1], s);
                if (!continues) stretch_format.reset();
                // The groups as without a limit, each then cut where the
                // local clock of one item is in another piece than that of
                // the item before; the format of a group stays that of its
                // stretch across such a cut.
                const bool new_group = !continues || (merged && stretch_format && stretch_format != run.formats[i]);
                const std::int64_t piece = piece_length ? FloorDiv(ms, *piece_length) : 0;
                const bool new_piece = i > 0 && piece != previous_piece;
                if (new_group || new_piece) {
                    expected.group_starts.push_back(i);
                    expected.group_times.push_back(ReferenceGroupTime(ms));
                }
                if (merged) stretch_format = run.formats[i];
                previous_piece = piece;
            }
        }
        if (!error.empty()) expected.error = std::u16string(error.begin(), error.end());
        if (expected.error) {
            expected.error_item = i;
            break;
        }
    }
    expected.group_starts.push_back(expected.error ? expected.error_item : run.items.size());
    return expected;
}

// The name of a group: the camera name without colons, "_" and the start
// time, or the time alone; a later group of the same name gets "_2", "_3"...
bool NameFits(std::u16string_view name, std::u16string_view base) {
    if (!name.starts_with(base)) return false;
    std::u16string_view suffix = name.substr(base.size());
    if (suffix.empty()) return true;
    if (suffix.size() < 2 || suffix[0] != u'_' || suffix[1] == u'0' || suffix == u"_1") return false;
    return std::all_of(suffix.begin() + 1, suffix.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// The folder of the plan's files; any path does, nothing is written.
const std::u16string kTmpDir = u"C:\\Users\\\u00C9mile\\AppData\\Local\\Temp\\Orvalen_20190718_173900";

// The plan's files by their names in the folder, each name as a file system
// would keep it, without lone surrogates; each list with its bytes as they
// are written.
std::map<std::u16string, std::string> FilesIn(const MergePlan& plan, std::span<const PlanItem> items) {
    std::map<std::u16string, std::string> files;
    const auto add = [&](const std::u16string& path, std::string bytes) {
        Check(path.starts_with(kTmpDir + u"\\"), "every file lies in the temporary folder", [&] { return Show(path); });
        files[WithoutLoneSurrogates(path.substr(kTmpDir.size() + 1))] = std::move(bytes);
    };
    for (const PlannedList& list : plan.lists)
        add(list.path, ListBytes(items, list));
    add(plan.script.path, plan.script.bytes);
    Check(files.size() == plan.lists.size() + 1, "no two files of the plan share a name");
    return files;
}

// The clip paths that a concat list names, or nullopt when it is no list.
std::optional<std::vector<std::u16string>> ListedPaths(const std::string& bytes) {
    const auto text = DecodeStrictUtf8(bytes);
    if (!text) return std::nullopt;
    const auto lines = SplitCrLfLines(*text);
    if (!lines) return std::nullopt;
    std::vector<std::u16string> paths;
    for (const std::u16string& line : *lines) {
        const auto path = ParseConcatFileLine(line);
        if (!path) return std::nullopt;
        paths.push_back(*path);
    }
    return paths;
}

// The clips of a group that are merged; a group without any has no list.
std::vector<std::u16string> GroupPaths(const RunCase& run, const Expected& expected, std::size_t group) {
    std::vector<std::u16string> paths;
    for (std::size_t i = expected.group_starts[group]; i < expected.group_starts[group + 1]; ++i)
        if (run.formats[i] != kLeftOut) paths.push_back(WithoutLoneSurrogates(run.items[i]));
    return paths;
}

void CheckRun(const RunCase& run, LongestVideo longest) {
    const std::u16string& tmp_dir = kTmpDir;
    const std::u16string script_path = tmp_dir + u"\\qv_veyo_int.bat";
    // Each clip's format an object of its own, as the window keeps them.
    std::vector<StreamFormat> formats;
    for (std::size_t format : run.formats)
        formats.push_back(format == kLeftOut ? StreamFormat{} : kFormats[format]);
    std::vector<PlanItem> items = IntactItems(run.items);
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].leftOut = run.formats[i] == kLeftOut;
        if (!items[i].leftOut) items[i].format = &formats[i];
    }
    std::optional<MergePlan> plan;
    std::optional<std::u16string> error;
    try {
        // This host's console reads UTF-8, and the reference texts spell
        // dates with "/", ":" and ".".
        plan = PlanMerge(
            {items, run.offset, run.target, tmp_dir, run.cur_dir, kUtf8CodePage, {u"/", u":", u"."}, longest});
    } catch (const AppError& caught) {
        error = ErrorText(caught);
    }

    const Expected expected = Expect(run, longest);
    std::vector<std::size_t> merged_groups; // those with a clip that is merged, in order
    for (std::size_t group = 0; group < expected.group_times.size(); ++group)
        if (!GroupPaths(run, expected, group).empty()) merged_groups.push_back(group);
    const std::size_t group_count = merged_groups.size();
    std::u16string base_prefix;
    if (!run.items.empty()) {
        for (char16_t c : ReferenceCameraName(run.items.front()))
            if (c != u':') base_prefix += c;
        base_prefix = WithoutLoneSurrogates(base_prefix);
        if (!base_prefix.empty()) base_prefix += u"_";
    }
    auto base = [&](std::size_t group) { return base_prefix + expected.group_times[group]; };
    const auto context = [&] {
        return "longest " + std::to_string(static_cast<int>(longest)) + " offset " + Show(run.offset) + " first item " +
               (run.items.empty() ? "none" : Show(run.items.front())) + " error " + (error ? Show(*error) : "none");
    };

    if (error) {
        Check(error == expected.error, "the run stops with the error of the first item that has one",
              [&] { return context() + " expected " + Show(expected.error.value_or(u"none")); });
        return;
    }

    Check(!expected.error, "the run raises the error of an item that has one",
          [&] { return context() + " expected " + Show(expected.error.value_or(u"")); });
    std::map<std::u16string, std::string> files = FilesIn(*plan, items);
    Check(plan->script.path == script_path, "the script is qv_veyo_int.bat in the temporary folder", context);
    Check(files.size() == group_count + 1, "one list per group and the script, nothing else", context);
    const auto script = DecodeStrictUtf8(files[u"qv_veyo_int.bat"]);
    Check(script.has_value(), "the script is UTF-8 on this host", context);
    const auto lines = SplitCrLfLines(*script);
    Check(lines && lines->size() == group_count + 1, "one command per group and the clean-up line", context);
    const std::u16string shown_tmp = WithoutLoneSurrogates(tmp_dir);
    Check(SplitBatchLine(lines->back()) == ExpectedCleanupLine(shown_tmp), "the script ends with the clean-up line",
          context);

    std::set<std::u16string> names;
    for (std::size_t line_index = 0; line_index < group_count; ++line_index) {
        const std::size_t group = merged_groups[line_index];
        const std::u16string& line = (*lines)[line_index];
        const auto tokens = SplitBatchLine(line);
        Check(tokens && tokens->size() > 6, "a group command splits into words", [&] { return Show(line); });
        // The list's path names the group: "{tmp_dir}\qv_{group}.txt".
        const std::u16string list_word = (*tokens)[6].text;
        const std::u16string head = u"\"" + shown_tmp + u"\\qv_";
        Check(list_word.starts_with(head) && list_word.ends_with(u".txt\""), "the list lies in the temporary folder",
              [&] { return Show(line); });
        const std::u16string name = list_word.substr(head.size(), list_word.size() - head.size() - 5);
        Check(tokens == ExpectedGroupCommand(WithoutLoneSurrogates(run.cur_dir), shown_tmp, name,
                                             WithoutLoneSurrogates(run.target)),
              "each group command names its list and video", [&] { return Show(line); });
        Check(NameFits(name, base(group)), "the group is named after the camera and its shifted start",
              [&] { return Show(name) + " for " + Show(base(group)); });
        Check(name.find(u':') == std::u16string::npos, "group names hold no colon", [&] { return Show(name); });
        Check(names.insert(name).second, "group names are unique", [&] { return Show(name); });
        const auto file = files.find(u"qv_" + name + u".txt");
        Check(file != files.end(), "the command's list is on disk", [&] { return Show(name); });
        Check(ListedPaths(file->second) == GroupPaths(run, expected, group),
              "each list holds its group's clips, in list order", [&] { return Show(name); });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const RunCase run = MakeCase(input);
    // Every run under every setting: the same clips cut into pieces of each
    // length, and as one video each without a limit.
    for (LongestVideo longest :
         {LongestVideo::NoLimit, LongestVideo::QuarterHour, LongestVideo::Hour, LongestVideo::Day})
        CheckRun(run, longest);
    return 0;
}

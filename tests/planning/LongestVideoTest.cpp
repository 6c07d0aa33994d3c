// The longest video: runs cut where the local clock (the time with the GMT
// offset, as the videos are named) crosses a quarter hour, an hour or
// midnight; each piece a video of its own, named after its first clip.
#include "MergePlan.h"
#include "Utf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace orvalen {
namespace {

using namespace std::chrono;

const std::u16string kTmp = u"C:\\Temp\\Orvalen_20190718_173900";
const std::u16string kTarget = u"D:\\Videos";

// A clip as the camera names it: the camera folder, the hour folder and the
// clip file, from its unshifted start.
std::u16string ClipAt(const std::u16string& camera, sys_seconds start) {
    const auto day = floor<days>(start);
    const year_month_day date{day};
    const hh_mm_ss time{start - day};
    char text[40];
    std::snprintf(text, sizeof text, "\\%04dY%02uM%02uD%02dH\\%02dM%02dS.mp4", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return camera + Ascii(text);
}

sys_seconds At(int year, unsigned month, unsigned day, int hour, int minute, int second = 0) {
    return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} + seconds{second};
}

// `count` clips that follow one another minute by minute from `start`.
std::vector<std::u16string> Minutes(sys_seconds start, int count, const std::u16string& camera = u"D:\\Cams\\Porch") {
    std::vector<std::u16string> clips;
    for (int i = 0; i < count; ++i)
        clips.push_back(ClipAt(camera, start + minutes{i}));
    return clips;
}

std::vector<std::u16string> Joined(std::vector<std::u16string> a, const std::vector<std::u16string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Stream formats as a camera's settings give them.
const StreamFormat kSmall{{{{'v', 'i', 'd', 'e'}, {'a', 'v', 'c', '1'}, 640, 360, 0, 0}}};
const StreamFormat kLarge{{{{'v', 'i', 'd', 'e'}, {'a', 'v', 'c', '1'}, 1280, 720, 0, 0}}};
const StreamFormat* const kLeftOut = nullptr;

// A video the plan should make: its name, and the clips of its list as
// places in the list of clips, [first, end).
struct Piece {
    std::u16string name;
    std::size_t first;
    std::size_t end;
};

struct Case {
    const char* what;
    LongestVideo longest;
    std::u16string offset;
    std::vector<std::u16string> clips;
    // One per clip, kLeftOut for a clip left out; empty: every clip intact,
    // without a format.
    std::vector<const StreamFormat*> formats;
    std::vector<Piece> pieces; // in the order of the script's commands
};

std::string Command(const std::u16string& name) {
    return "\"C:\\Tools\\ffmpeg.exe\" -f concat -safe 0 -i \"" + ToUtf8(kTmp) + "\\qv_" + ToUtf8(name) +
           ".txt\" -c copy \"" + ToUtf8(kTarget) + "\\" + ToUtf8(name) + ".mp4\" || pause\r\n";
}

MergePlan PlanCase(const Case& c, std::vector<PlanItem>& items) {
    items = IntactItems(c.clips);
    for (std::size_t i = 0; i < c.formats.size(); ++i) {
        items[i].format = c.formats[i];
        items[i].leftOut = c.formats[i] == kLeftOut;
    }
    return PlanMerge({items, c.offset, kTarget, kTmp, u"C:\\Tools", kUtf8CodePage, {u"/", u":", u"."}, c.longest});
}

void ExpectPieces(const Case& c) {
    SCOPED_TRACE(c.what);
    std::vector<PlanItem> items;
    const MergePlan plan = PlanCase(c, items);
    ASSERT_EQ(plan.lists.size(), c.pieces.size());
    std::string script;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        const Piece& piece = c.pieces[i];
        SCOPED_TRACE(ToUtf8(piece.name));
        EXPECT_EQ(plan.lists[i].path, kTmp + u"\\qv_" + piece.name + u".txt");
        EXPECT_EQ(plan.lists[i].video, kTarget + u"\\" + piece.name + u".mp4");
        EXPECT_EQ(plan.lists[i].first, piece.first);
        EXPECT_EQ(plan.lists[i].end, piece.end);
        script += Command(piece.name);
    }
    EXPECT_EQ(plan.script.bytes, script + "del \"" + ToUtf8(kTmp) + "\\qv_*.txt\"\r\n");
}

const std::u16string kYard = u"D:\\Cams\\Yard";

TEST(LongestVideo, ARunIsCutWhereTheLocalClockCrossesABoundary) {
    // 08:39 to 10:05, 87 clips.
    const std::vector<std::u16string> morning = Minutes(At(2019, 7, 18, 8, 39), 87);
    const Case cases[] = {
        {"no limit: one video", LongestVideo::NoLimit, u"+0", morning, {}, {{u"Porch_2019_07_18_083900", 0, 87}}},
        {"1 hour: from 08:39, 09:00 and 10:00",
         LongestVideo::Hour,
         u"+0",
         morning,
         {},
         {{u"Porch_2019_07_18_083900", 0, 21},
          {u"Porch_2019_07_18_090000", 21, 81},
          {u"Porch_2019_07_18_100000", 81, 87}}},
        {"15 minutes: at every quarter",
         LongestVideo::QuarterHour,
         u"+0",
         morning,
         {},
         {{u"Porch_2019_07_18_083900", 0, 6},
          {u"Porch_2019_07_18_084500", 6, 21},
          {u"Porch_2019_07_18_090000", 21, 36},
          {u"Porch_2019_07_18_091500", 36, 51},
          {u"Porch_2019_07_18_093000", 51, 66},
          {u"Porch_2019_07_18_094500", 66, 81},
          {u"Porch_2019_07_18_100000", 81, 87}}},
        {"1 day: within one day, one video",
         LongestVideo::Day,
         u"+0",
         morning,
         {},
         {{u"Porch_2019_07_18_083900", 0, 87}}},
        // The same run at +5:30 would need half hours; +9 moves it to
        // 17:39 to 19:05, local hours the pieces follow.
        {"1 hour at +9: the local hours",
         LongestVideo::Hour,
         u"+9",
         morning,
         {},
         {{u"Porch_2019_07_18_173900", 0, 21},
          {u"Porch_2019_07_18_180000", 21, 81},
          {u"Porch_2019_07_18_190000", 81, 87}}},
        // 14:50 to 15:10 at +9 is 23:50 to 00:10 local: cut at local
        // midnight, named after the local date.
        {"1 day: the offset moves midnight",
         LongestVideo::Day,
         u"+9",
         Minutes(At(2019, 7, 18, 14, 50), 21),
         {},
         {{u"Porch_2019_07_18_235000", 0, 10}, {u"Porch_2019_07_19_000000", 10, 21}}},
        // The camera's own midnight is 09:00 local at +9: no cut there.
        {"1 day: the camera's midnight is no boundary at +9",
         LongestVideo::Day,
         u"+9",
         Minutes(At(2019, 7, 18, 23, 50), 21),
         {},
         {{u"Porch_2019_07_19_085000", 0, 21}}},
        {"1 day at -5: midnight of the local date before",
         LongestVideo::Day,
         u"-5",
         Minutes(At(2019, 7, 19, 4, 58), 4),
         {},
         {{u"Porch_2019_07_18_235800", 0, 2}, {u"Porch_2019_07_19_000000", 2, 4}}},
        // The new year at midnight: the calendar, not the day of the month.
        {"1 day across the year's end",
         LongestVideo::Day,
         u"+0",
         Minutes(At(2019, 12, 31, 23, 59), 2),
         {},
         {{u"Porch_2019_12_31_235900", 0, 1}, {u"Porch_2020_01_01_000000", 1, 2}}},
    };
    for (const Case& c : cases)
        ExpectPieces(c);
}

TEST(LongestVideo, AClipBelongsToThePieceInWhichItStarts) {
    const Case cases[] = {
        {"a clip starting exactly on the hour opens the new piece",
         LongestVideo::Hour,
         u"+0",
         Minutes(At(2019, 7, 18, 9, 58), 4),
         {},
         {{u"Porch_2019_07_18_095800", 0, 2}, {u"Porch_2019_07_18_100000", 2, 4}}},
        // 09:59:30 runs on past 10:00, but starts before it.
        {"a clip running across the hour stays in the piece it starts in",
         LongestVideo::Hour,
         u"+0",
         Minutes(At(2019, 7, 18, 9, 58, 30), 3),
         {},
         {{u"Porch_2019_07_18_095830", 0, 2}, {u"Porch_2019_07_18_100030", 2, 3}}},
        {"a clip starting exactly on a quarter hour",
         LongestVideo::QuarterHour,
         u"+0",
         Minutes(At(2019, 7, 18, 9, 14), 2),
         {},
         {{u"Porch_2019_07_18_091400", 0, 1}, {u"Porch_2019_07_18_091500", 1, 2}}},
        {"a single clip on the boundary is one video",
         LongestVideo::QuarterHour,
         u"+0",
         Minutes(At(2019, 7, 18, 9, 15), 1),
         {},
         {{u"Porch_2019_07_18_091500", 0, 1}}},
    };
    for (const Case& c : cases)
        ExpectPieces(c);
}

TEST(LongestVideo, ABoundaryInAGapAddsNoCut) {
    const Case cases[] = {
        // 08:58, 08:59, then from 09:05: two runs as without a limit, the
        // second named after its own first clip.
        {"1 hour, the hour inside the gap",
         LongestVideo::Hour,
         u"+0",
         Joined(Minutes(At(2019, 7, 18, 8, 58), 2), Minutes(At(2019, 7, 18, 9, 5), 3)),
         {},
         {{u"Porch_2019_07_18_085800", 0, 2}, {u"Porch_2019_07_18_090500", 2, 5}}},
        // A gap and a boundary in one run of pieces: 08:50 to 08:55, then
        // 08:57 to 09:02.
        {"15 minutes, a gap before a boundary",
         LongestVideo::QuarterHour,
         u"+0",
         Joined(Minutes(At(2019, 7, 18, 8, 50), 6), Minutes(At(2019, 7, 18, 8, 57), 6)),
         {},
         {{u"Porch_2019_07_18_085000", 0, 6}, {u"Porch_2019_07_18_085700", 6, 9}, {u"Porch_2019_07_18_090000", 9, 12}}},
    };
    for (const Case& c : cases)
        ExpectPieces(c);
}

TEST(LongestVideo, AFormatChangeNextToABoundary) {
    const std::vector<std::u16string> fourClips = Minutes(At(2019, 7, 18, 8, 58), 4); // 08:58 to 09:01
    const Case cases[] = {
        {"the change on the boundary: two videos, not three",
         LongestVideo::Hour,
         u"+0",
         fourClips,
         {&kSmall, &kSmall, &kLarge, &kLarge},
         {{u"Porch_2019_07_18_085800", 0, 2}, {u"Porch_2019_07_18_090000", 2, 4}}},
        {"the change a minute before the boundary",
         LongestVideo::Hour,
         u"+0",
         fourClips,
         {&kSmall, &kLarge, &kLarge, &kLarge},
         {{u"Porch_2019_07_18_085800", 0, 1}, {u"Porch_2019_07_18_085900", 1, 2}, {u"Porch_2019_07_18_090000", 2, 4}}},
        {"the change a minute after the boundary",
         LongestVideo::Hour,
         u"+0",
         fourClips,
         {&kSmall, &kSmall, &kSmall, &kLarge},
         {{u"Porch_2019_07_18_085800", 0, 2}, {u"Porch_2019_07_18_090000", 2, 3}, {u"Porch_2019_07_18_090100", 3, 4}}},
        // The run's format is that of its first merged clip across the cut:
        // the piece from 09:00 holds only the clip left out, which gets no
        // list, and the larger clip after it starts a video of its own.
        {"a clip left out on the boundary, then the change",
         LongestVideo::Hour,
         u"+0",
         fourClips,
         {&kSmall, &kSmall, kLeftOut, &kLarge},
         {{u"Porch_2019_07_18_085800", 0, 2}, {u"Porch_2019_07_18_090100", 3, 4}}},
        // A piece that begins with a clip left out is named after it, as a
        // group is.
        {"a clip left out on the boundary, the same format after it",
         LongestVideo::Hour,
         u"+0",
         fourClips,
         {&kSmall, &kSmall, kLeftOut, &kSmall},
         {{u"Porch_2019_07_18_085800", 0, 2}, {u"Porch_2019_07_18_090000", 2, 4}}},
    };
    for (const Case& c : cases)
        ExpectPieces(c);
}

TEST(LongestVideo, PiecesOfTheSameNameGetTheUsualSuffix) {
    // Two cameras at the same minutes across 09:00; every video takes the
    // first clip's camera name.
    const Case c{"two cameras",
                 LongestVideo::Hour,
                 u"+0",
                 Joined(Minutes(At(2019, 7, 18, 8, 59), 2), Minutes(At(2019, 7, 18, 8, 59), 2, kYard)),
                 {},
                 {{u"Porch_2019_07_18_085900", 0, 1},
                  {u"Porch_2019_07_18_090000", 1, 2},
                  {u"Porch_2019_07_18_085900_2", 2, 3},
                  {u"Porch_2019_07_18_090000_2", 3, 4}}};
    ExpectPieces(c);
}

// A run whose pieces never end inside it is planned exactly as without a
// limit, to the byte, whatever the setting.
TEST(LongestVideo, ARunInsideOnePieceIsPlannedAsWithoutALimit) {
    const std::vector<std::u16string> clips =
        Joined(Minutes(At(2019, 7, 18, 9, 0), 15), Minutes(At(2019, 7, 18, 9, 16), 14, kYard));
    const Case none{"no limit", LongestVideo::NoLimit, u"+9", clips, {}, {}};
    std::vector<PlanItem> noneItems;
    const MergePlan withoutLimit = PlanCase(none, noneItems);
    ASSERT_EQ(withoutLimit.lists.size(), 2u);
    for (LongestVideo longest : {LongestVideo::QuarterHour, LongestVideo::Hour, LongestVideo::Day}) {
        Case limited = none;
        limited.longest = longest;
        std::vector<PlanItem> items;
        const MergePlan plan = PlanCase(limited, items);
        EXPECT_EQ(plan.lists, withoutLimit.lists) << static_cast<int>(longest);
        EXPECT_EQ(plan.script, withoutLimit.script) << static_cast<int>(longest);
    }
}

} // namespace
} // namespace orvalen

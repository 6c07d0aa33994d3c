/*
 * Times the stages of a merge one after another over the same folder, so that each can be held
 * against the cost of merely opening the clips or reading their index boxes. Every run searches
 * afresh, and its list of clips feeds all later stages; the results of the one-at-a-time check
 * decide which clips are merged. Each stage adds one time per run to its own list, and the medians
 * come from those lists at the end.
 */
#include "ClipCheckBench.h"

#include "CheckInFlight.h"
#include "ClipCheck.h"
#include "ClipFilter.h"
#include "ConsoleCodePage.h"
#include "FindFiles.h"
#include "MergePlan.h"
#include "OpenClose.h"
#include "RegionalSettings.h"
#include "RunExecutor.h"
#include "RunStatements.h"
#include "SlowDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace orvalen {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's times stay in run order. An even count takes the mean of the
// middle two: 1, 2, 3 and 10 give 2.5. There must be at least one value.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int RunClipCheckBench(const std::u16string& root, const std::u16string& scratch, int runs,
                      std::chrono::microseconds perRequest) {
    // Chosen once, before any clock starts, so both checks below call the same function and differ
    // just in how many clips are under way.
    const std::function<ClipCheckResult(const std::u16string&)> checkClip =
        perRequest.count() > 0
            ? std::function<ClipCheckResult(const std::u16string&)>(
                  [perRequest](const std::u16string& path) { return CheckClipOnSlowDevice(path, perRequest); })
            : CheckClip;
    std::vector<double> collect;
    std::vector<double> open;
    std::vector<double> boxes;
    std::vector<double> check;
    std::vector<double> inFlight;
    std::vector<double> merge;
    for (int run = 1; run <= runs; ++run) {
        Clock::time_point start = Clock::now();
        std::vector<std::u16string> clips;
        FindFiles(clips, root, u"*.mp4");
        ValidateFileStructures(clips);
        collect.push_back(MillisecondsSince(start));

        start = Clock::now();
        std::size_t opened = 0;
        for (const std::u16string& clip : clips)
            opened += OpenAndClose(clip);
        open.push_back(MillisecondsSince(start));

        start = Clock::now();
        std::size_t indexBoxes = 0;
        for (const std::u16string& clip : clips)
            indexBoxes += ReadIndexBoxes(clip);
        boxes.push_back(MillisecondsSince(start));

        start = Clock::now();
        std::vector<ClipCheckResult> results;
        // Room is made up front so the list does not grow while the checks are timed. Results keep
        // the order of the clips, which the comparison and the split by index further down rely
        // on.
        results.reserve(clips.size());
        for (const std::u16string& clip : clips)
            results.push_back(checkClip(clip));
        check.push_back(MillisecondsSince(start));

        start = Clock::now();
        const std::optional<std::vector<ClipCheckResult>> checked =
            CheckInFlight(clips, checkClip, [](std::size_t) {}, {});
        inFlight.push_back(MillisecondsSince(start));
        // Times are worth comparing just when both ways agree clip by clip, so a missing or
        // different result ends the benchmark before any medians are printed.
        if (!checked || *checked != results) {
            std::fprintf(stderr, "the check in flight gave other results than one at a time\n");
            return 1;
        }

        std::vector<std::u16string> sound;
        // Counts the clips left out by condition; the map's order keeps the reasons in the same
        // sequence in each run's line.
        std::map<ClipCondition, int> leftOut;
        for (std::size_t i = 0; i < clips.size(); ++i) {
            if (results[i].condition == ClipCondition::Intact) {
                sound.push_back(clips[i]);
            } else {
                ++leftOut[results[i].condition];
            }
        }

        // The split above stays off the clock; this span covers making the items, planning and
        // writing.
        start = Clock::now();
        const std::vector<PlanItem> items = IntactItems(sound);
        WritePlan(PlanMerge({items, u"+9", u"D:\\Videos", scratch, u"C:\\Tools", ConsoleCodePage(),
                             UserDateTimeSeparators()}),
                  items);
        merge.push_back(MillisecondsSince(start));

        std::printf("run %d: %zu clips, %zu sound", run, clips.size(), sound.size());
        for (const auto& [condition, count] : leftOut) {
            const std::u16string_view word = ReasonWord(condition);
            std::printf(", %d %s", count, std::string(word.begin(), word.end()).c_str());
        }
        std::printf(
            "; collect %.1f ms, open %.1f ms (%zu), index boxes %.1f ms (%zu), check %.1f ms, in flight %.1f ms, "
            "merge %.1f ms\n",
            collect.back(), open.back(), opened, boxes.back(), indexBoxes, check.back(), inFlight.back(), merge.back());
    }
    std::printf("median collect=%.2f open=%.2f boxes=%.2f check=%.2f inflight=%.2f merge=%.2f\n", Median(collect),
                Median(open), Median(boxes), Median(check), Median(inFlight), Median(merge));
    return 0;
}

} // namespace orvalen

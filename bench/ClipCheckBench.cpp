#include "ClipCheckBench.h"

#include "ClipCheck.h"
#include "ClipFilter.h"
#include "FindFiles.h"
#include "MergePlan.h"
#include "OpenClose.h"
#include "RunExecutor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

namespace orvalen {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int RunClipCheckBench(const std::u16string& root, const std::u16string& scratch, int runs) {
    std::vector<double> collect;
    std::vector<double> open;
    std::vector<double> check;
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
        std::vector<std::u16string> sound;
        std::map<ClipCondition, int> leftOut;
        for (const std::u16string& clip : clips) {
            const ClipCondition condition = CheckClip(clip).condition;
            if (condition == ClipCondition::Sound) {
                sound.push_back(clip);
            } else {
                ++leftOut[condition];
            }
        }
        check.push_back(MillisecondsSince(start));

        start = Clock::now();
        const std::vector<PlanItem> items = SoundItems(sound);
        WritePlan(PlanMerge({items, u"+9", u"D:\\Videos", scratch, u"C:\\Tools"}));
        merge.push_back(MillisecondsSince(start));

        std::printf("run %d: %zu clips, %zu sound", run, clips.size(), sound.size());
        for (const auto& [condition, count] : leftOut) {
            const std::u16string_view word = ReasonWord(condition);
            std::printf(", %d %s", count, std::string(word.begin(), word.end()).c_str());
        }
        std::printf("; collect %.1f ms, open %.1f ms (%zu), check %.1f ms, merge %.1f ms\n", collect.back(),
                    open.back(), opened, check.back(), merge.back());
    }
    std::printf("median collect=%.2f open=%.2f check=%.2f merge=%.2f\n", Median(collect), Median(open), Median(check),
                Median(merge));
    return 0;
}

} // namespace orvalen

#include "PlanBench.h"

#include "BenchHost.h"
#include "ConsoleCodePage.h"
#include "MergePlan.h"
#include "RegionalSettings.h"
#include "RunExecutor.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace orvalen {
namespace {

using Clock = std::chrono::steady_clock;

// Cameras as the folder search delivers them: each camera's clips together,
// one a minute, with a gap of a few minutes every 200 to 500 clips, so that
// a group's list holds a few hundred entries as on a real card.
std::vector<std::u16string> SyntheticClipPaths(std::size_t count) {
    static const std::u16string kCameras[] = {u"Front door", u"Garden", u"Garage", u"Porch"};
    constexpr std::size_t kCameraCount = std::size(kCameras);
    std::vector<std::u16string> paths;
    paths.reserve(count);
    for (std::size_t camera = 0; camera < kCameraCount; ++camera) {
        const std::size_t clips = count / kCameraCount + (camera < count % kCameraCount ? 1 : 0);
        const std::u16string folder = u"D:\\Security\\" + kCameras[camera] + u"\\";
        std::chrono::sys_seconds start = std::chrono::sys_days(std::chrono::year(2019) / 7 / 1);
        std::size_t group = 0;
        std::size_t left_in_group = 200;
        for (std::size_t clip = 0; clip < clips; ++clip) {
            if (left_in_group == 0) {
                ++group;
                left_in_group = 200 + group * 137 % 301;
                start += std::chrono::minutes(5);
            }
            --left_in_group;
            const auto day = std::chrono::floor<std::chrono::days>(start);
            const std::chrono::year_month_day date(day);
            const std::chrono::hh_mm_ss time(start - day);
            char tail[64];
            std::snprintf(tail, sizeof tail, "%04dY%02uM%02uD%02ldH\\%02ldM%02ldS.mp4", static_cast<int>(date.year()),
                          static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                          static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                          static_cast<long>(time.seconds().count()));
            paths.push_back(folder + std::u16string(tail, tail + std::char_traits<char>::length(tail)));
            start += std::chrono::minutes(1);
        }
    }
    return paths;
}

// Each clip's format as the window keeps it after the check: an object of
// its own per clip, all equal (a camera whose settings never changed), so
// that the planner compares every clip's format by value and plans the same
// bytes as without formats.
std::vector<StreamFormat> CameraFormats(std::size_t count) {
    const StreamFormat camera{{{{'v', 'i', 'd', 'e'}, {'a', 'v', 'c', '1'}, 1920, 1080, 0, 0},
                               {{'s', 'o', 'u', 'n'}, {'m', 'p', '4', 'a'}, 0, 0, 1, 16000}}};
    return std::vector<StreamFormat>(count, camera);
}

// The clips as the window hands them to the planner, each with its format.
std::vector<PlanItem> PlanItems(std::span<const std::u16string> paths, std::span<const StreamFormat> formats) {
    std::vector<PlanItem> items = IntactItems(paths);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].format = &formats[i];
    return items;
}

// The one place that runs the planner, with what the window reads from the
// machine before it plans.
MergePlan Plan(std::span<const PlanItem> items, const std::u16string& tmp_dir) {
    MergeInputs inputs{.items = items,
                       .offset_text = u"+9",
                       .target_dir = u"E:\\Merged videos",
                       .tmp_dir = tmp_dir,
                       .cur_dir = u"C:\\Tools\\Merger",
                       .consoleCodePage = ConsoleCodePage(),
                       .dateTimeSeparators = UserDateTimeSeparators()};
    return PlanMerge(inputs);
}

void PlanAndWrite(std::span<const PlanItem> items, const std::u16string& tmp_dir) {
    WritePlan(Plan(items, tmp_dir), items);
}

struct WrittenFile {
    std::filesystem::path path;
    std::string bytes;
};

// Every file that the planner wrote, by name.
std::vector<WrittenFile> ReadBack(const std::filesystem::path& folder) {
    std::vector<WrittenFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files.push_back({entry.path(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return files;
}

// FNV-1a over names and contents: equal figures before and after a change
// of the planner show that it writes the same bytes.
std::uint64_t Checksum(const std::vector<WrittenFile>& files) {
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](std::string_view bytes) {
        for (unsigned char c : bytes)
            hash = (hash ^ c) * 1099511628211ull;
    };
    for (const WrittenFile& file : files) {
        add(file.path.filename().string());
        add(file.bytes);
    }
    return hash;
}

void WriteFloor(const std::vector<WrittenFile>& files) {
    for (const WrittenFile& file : files)
        PlainWriteFile(file.path, file.bytes);
}

struct Timing {
    double wall = 0; // seconds on the clock
    double cpu = 0;  // seconds of processor time, user and kernel
};

template <typename Work> Timing Measure(Work&& work) {
    const auto start = Clock::now();
    const double cpu_start = ProcessCpuSeconds();
    work();
    return {std::chrono::duration<double>(Clock::now() - start).count(), ProcessCpuSeconds() - cpu_start};
}

// The machine is shared: the fastest of several runs is the one that other
// processes disturbed least, for the planner and the floor alike.
Timing Fastest(const std::vector<Timing>& runs) {
    Timing fastest = runs.front();
    for (const Timing& run : runs) {
        fastest.wall = std::min(fastest.wall, run.wall);
        fastest.cpu = std::min(fastest.cpu, run.cpu);
    }
    return fastest;
}

// A run normally finds no lists of its own name: the script of the last run
// deleted them. Replacing them instead would also make each run wait for the
// disk to finish writing the files of the run before.
void RemoveWrittenFiles(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("qv_")) std::filesystem::remove(entry.path());
    }
}

} // namespace

int RunPlanBench(const PlanBenchOptions& options) {
    RemoveWrittenFiles(options.folder);
    const std::vector<std::u16string> items = SyntheticClipPaths(options.clips);
    const std::vector<StreamFormat> formats = CameraFormats(items.size());
    const std::vector<PlanItem> planItems = PlanItems(items, formats);
    const std::uint64_t input_kib = PeakResidentKiB();

    // The first run of each kind is not timed.
    PlanAndWrite(planItems, options.tmp_dir);
    const std::uint64_t plan_kib = PeakResidentKiB();
    const std::vector<WrittenFile> files = ReadBack(options.folder);
    RemoveWrittenFiles(options.folder);
    WriteFloor(files);

    std::vector<Timing> plan_runs;
    std::vector<Timing> floor_runs;
    std::vector<Timing> plan_only_runs;
    for (int run = 0; run < std::max(options.runs, 1); ++run) {
        RemoveWrittenFiles(options.folder);
        plan_runs.push_back(Measure([&] { PlanAndWrite(planItems, options.tmp_dir); }));
        RemoveWrittenFiles(options.folder);
        floor_runs.push_back(Measure([&] { WriteFloor(files); }));
        plan_only_runs.push_back(Measure([&] { Plan(planItems, options.tmp_dir); }));
    }

    std::size_t bytes = 0;
    for (const WrittenFile& file : files)
        bytes += file.bytes.size();
    const Timing plan = Fastest(plan_runs);
    const Timing floor = Fastest(floor_runs);
    const Timing plan_only = Fastest(plan_only_runs);
    std::printf("%zu %zu %zu %.4f %.4f %.2f %.4f %.4f %.2f %.0f %llu %llu %016llx %.4f\n", options.clips, files.size(),
                bytes, plan.wall, floor.wall, plan.wall / floor.wall, plan.cpu, floor.cpu, plan.cpu / floor.cpu,
                plan.wall * 1e9 / static_cast<double>(std::max<std::size_t>(options.clips, 1)),
                static_cast<unsigned long long>(input_kib), static_cast<unsigned long long>(plan_kib),
                static_cast<unsigned long long>(Checksum(files)), plan_only.wall);
    return 0;
}

} // namespace orvalen

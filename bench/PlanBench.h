#pragma once
// The planning benchmark's work, shared by the Windows and the native entry
// point.
#include <cstddef>
#include <filesystem>
#include <string>

namespace orvalen {

struct PlanBenchOptions {
    std::size_t clips = 0;        // synthetic clip paths to plan
    int runs = 0;                 // timed runs of each kind, after one untimed
    std::filesystem::path folder; // an existing folder for the lists and the script
    std::u16string tmp_dir;       // the same folder as the planner spells it
};

// Plans and writes `clips` synthetic clip paths into the folder (the items
// made once, outside the timed runs), then writes
// the same bytes to the same files with plain writes, alternating the two
// `runs` times, and prints one line on the standard output:
//   clips files bytes plan_s floor_s ratio plan_cpu_s floor_cpu_s cpu_ratio
//   ns_per_clip input_kib peak_kib checksum plan_only_s
// Times are the fastest of the timed runs, on the clock and in processor
// time; ns_per_clip is the planner's clock time per clip; input_kib is the
// peak resident memory with the clips made (their paths, formats and the
// items the planner takes, as the window holds them), peak_kib the same
// after the first planning run; the checksum covers the names and bytes
// written; plan_only_s is the clock time of planning alone, without
// writing, which a caller pays again when it plans a second time.
int RunPlanBench(const PlanBenchOptions& options);

} // namespace orvalen

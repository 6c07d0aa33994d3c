#pragma once
// The console program's entry on either host, once the host has read its
// arguments: a wrong argument, --help, the machine and the Run, each with
// its line and exit status.
#include "MergeArguments.h"
#include "MergeRun.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace orvalen {

struct MergeProgram {
    std::u16string_view name; // as the lines and --help name the program
    MergeHost host;
    // What the Run needs from the machine, read once the arguments are
    // right; raises AppError when it cannot be read (no TEMP).
    std::function<MergeMachine()> machine;
};

// `arguments` without the program's own name. Ctrl+C (and, on POSIX, the
// stop signals) ask the Run's stop while it runs.
int MergeMain(std::span<const std::u16string> arguments, const MergeProgram& program);

} // namespace orvalen

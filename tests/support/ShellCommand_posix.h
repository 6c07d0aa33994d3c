#pragma once
// Running a tool of the host (ffmpeg, ffprobe) from a native test through
// the shell, to measure what the program made with the real thing.
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

namespace orvalen::testing_support {

struct Ran {
    bool succeeded = false;
    std::string output;
};

// Runs a command through the shell; its standard output (and standard
// error, when the command sends it there), and whether it ended with 0.
inline Ran RunShell(const std::string& command) {
    struct PipeCloser {
        void operator()(FILE* pipe) const { ::pclose(pipe); }
    };
    std::unique_ptr<FILE, PipeCloser> pipe(::popen(command.c_str(), "r"));
    if (!pipe) return {};
    Ran ran;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        ran.output.append(buffer, got);
    const int status = ::pclose(pipe.release());
    ran.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ran;
}

} // namespace orvalen::testing_support

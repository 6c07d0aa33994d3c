#pragma once
// Runs ffmpeg for one video and waits for it: no console window of its own,
// no input (so that it never waits for an answer), its output into a file.
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace orvalen {

struct FfmpegExit {
    bool started = false;       // false: the system refused to start it (startError says why)
    bool stopped = false;       // the stop was asked while it ran, and it was ended
    std::uint32_t status = 0;   // its exit status, when it ran to its end
    std::uint32_t startError = 0;
};

// Starts `program` with `arguments` (each passed as one argument, whatever
// it holds), with standard output and error written into `logPath`, and
// waits for it to end. When `stop` is asked meanwhile, ends it and waits for
// that.
FfmpegExit RunFfmpeg(const std::u16string& program, const std::vector<std::u16string>& arguments,
                     const std::u16string& logPath, std::stop_token stop);

// The system's text for a start error.
std::u16string StartErrorText(std::uint32_t error);

} // namespace orvalen

/*
 * Writes files with nothing between the caller and the system's write call, and reads the
 * process's own time and memory figures. A whole buffer goes through the same path as bytes made
 * on the way: it is handed to the sink as one piece, and WriteAll has written it when the sink
 * returns.
 */
#include "BenchHost.h"

#include "UniqueFd_posix.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <stdexcept>

namespace orvalen {

namespace {

void WriteAll(int fd, const std::filesystem::path& path, std::string_view bytes) {
    // A write may take fewer bytes than offered, so the part taken is cut off and the rest offered
    // again.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // A signal before any byte was written is no failure.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw std::runtime_error("cannot write " + path.string());
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

void PlainWriteFile(const std::filesystem::path& path, std::string_view bytes) {
    PlainWriteFile(path, [bytes](const PlainPieces& sink) { sink(bytes); });
}

void PlainWriteFile(const std::filesystem::path& path, const std::function<void(const PlainPieces& sink)>& write) {
    const UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) throw std::runtime_error("cannot create " + path.string());
    write([&](std::string_view bytes) { WriteAll(file.get(), path, bytes); });
}

double ProcessCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::uint64_t PeakResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss); // KiB on Linux
}

} // namespace orvalen

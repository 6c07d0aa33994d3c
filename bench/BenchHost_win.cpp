/*
 * Gives the benchmarks plain file writing through the Windows calls, and the processor time and
 * peak memory of the process itself. Both ways of writing share one path: a whole buffer is passed
 * on as a single piece, and the handle lives until the last piece is written.
 */
#include "BenchHost.h"

#include "Handles_win.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <stdexcept>

namespace orvalen {

namespace {

void WriteAll(const UniqueHandle& file, const std::filesystem::path& path, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so at most 1 GiB goes out at once: 2.5 GiB takes pieces
        // of 1, 1 and 0.5 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file.get(), bytes.data(), chunk, &written, nullptr) || written == 0)
            throw std::runtime_error("cannot write " + path.string());
        bytes.remove_prefix(written);
    }
}

} // namespace

void PlainWriteFile(const std::filesystem::path& path, std::string_view bytes) {
    PlainWriteFile(path, [bytes](const PlainPieces& sink) { sink(bytes); });
}

void PlainWriteFile(const std::filesystem::path& path, const std::function<void(const PlainPieces& sink)>& write) {
    const HANDLE raw = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with this value, not with null, so it is tested before the
    // handle gets an owner.
    if (raw == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path.string());
    const UniqueHandle file(raw);
    write([&](std::string_view bytes) { WriteAll(file, path, bytes); });
}

double ProcessCpuSeconds() {
    FILETIME creation{};
    FILETIME exit{};
    FILETIME kernel{};
    FILETIME user{};
    ::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernel, &user);
    auto ticks = [](const FILETIME& time) {
        // A high half of 1 and a low half of 5 give 4294967301 ticks.
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7; // 100 ns ticks
}

std::uint64_t PeakResidentKiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters))) return 0;
    return counters.PeakWorkingSetSize / 1024;
}

} // namespace orvalen

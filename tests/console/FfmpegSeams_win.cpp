// Stands in for ffmpeg.exe where the console program's test needs a seam
// between the check and the join: deletes the file that
// ORVALEN_DELETE_FIRST names (a clip going missing) or replaces the one
// that ORVALEN_REPLACE_FIRST names by ORVALEN_REPLACE_WITH (a clip
// rewritten shorter meanwhile), then runs the real
// ffmpeg (ORVALEN_REAL_FFMPEG) with its own arguments, as they are, and
// exits with its status. With ORVALEN_SLOW_JOIN set, ffmpeg reads its
// input at a twentieth of the clips' own speed, so that a join lasts far
// longer than anything the test does meanwhile.
// With ORVALEN_SLOW_START set to a number of seconds, it waits that long
// first, so that a run lasts long enough for another to start meanwhile.
// With ORVALEN_KEEP_LISTS set to a folder, the concat list it was given
// (the argument after "-i") is copied there first, under its own name.
// With ORVALEN_FILL_DRIVE set to a folder, another program takes the space
// of that folder's drive first, all but ORVALEN_FILL_LEAVE bytes, in the
// file "filler" there, as after the free space was counted; once: when
// that file is there, the drive has been filled.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring Variable(const wchar_t* name) {
    wchar_t value[32768];
    const DWORD length = ::GetEnvironmentVariableW(name, value, 32768);
    return length == 0 || length >= 32768 ? std::wstring() : std::wstring(value, length);
}

// The command line after the program's own name, which the caller quoted
// when it held a space.
const wchar_t* Arguments(const wchar_t* line) {
    const bool quoted = *line == L'"';
    for (++line; *line && (quoted ? *line != L'"' : *line != L' '); ++line) {
    }
    if (quoted && *line) ++line;
    return line;
}

} // namespace

void KeepList(const std::wstring& folder) {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) return;
    for (int i = 1; i + 1 < count; ++i) {
        if (std::wstring(arguments[i]) != L"-i") continue;
        const std::wstring list = arguments[i + 1];
        const std::wstring name = list.substr(list.find_last_of(L'\\') + 1);
        ::CopyFileW(list.c_str(), (folder + L"\\" + name).c_str(), FALSE);
    }
    ::LocalFree(arguments);
}

// Written, not only sized: a file that is only given its length takes no
// space on a drive that keeps holes (Wine's SetEndOfFile on a tmpfs).
void FillDrive(const std::wstring& folder, ULONGLONG leave) {
    HANDLE file = ::CreateFileW((folder + L"\\filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::vector<char> zeros(1 << 20);
    for (;;) {
        ULARGE_INTEGER available;
        if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr) || available.QuadPart <= leave) break;
        const DWORD chunk = static_cast<DWORD>(std::min<ULONGLONG>(zeros.size(), available.QuadPart - leave));
        DWORD written = 0;
        if (!::WriteFile(file, zeros.data(), chunk, &written, nullptr) || written == 0) break;
    }
    ::CloseHandle(file);
}

int wmain() {
    const std::wstring wait = Variable(L"ORVALEN_SLOW_START");
    if (!wait.empty()) ::Sleep(static_cast<DWORD>(std::wcstoul(wait.c_str(), nullptr, 10) * 1000));
    const std::wstring victim = Variable(L"ORVALEN_DELETE_FIRST");
    if (!victim.empty()) ::DeleteFileW(victim.c_str());
    const std::wstring replaced = Variable(L"ORVALEN_REPLACE_FIRST");
    if (!replaced.empty()) ::CopyFileW(Variable(L"ORVALEN_REPLACE_WITH").c_str(), replaced.c_str(), FALSE);
    const std::wstring fill = Variable(L"ORVALEN_FILL_DRIVE");
    if (!fill.empty()) FillDrive(fill, std::wcstoull(Variable(L"ORVALEN_FILL_LEAVE").c_str(), nullptr, 10));
    const std::wstring keep = Variable(L"ORVALEN_KEEP_LISTS");
    if (!keep.empty()) KeepList(keep);
    std::wstring line = L"\"" + Variable(L"ORVALEN_REAL_FFMPEG") + L"\"";
    if (!Variable(L"ORVALEN_SLOW_JOIN").empty()) line += L" -readrate 0.05";
    line += Arguments(::GetCommandLineW());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
        return 99;
    ::WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 99;
    ::GetExitCodeProcess(started.hProcess, &status);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return static_cast<int>(status);
}

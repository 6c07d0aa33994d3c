#include "DriveMapping_win.h"
#include "HostFolders.h"

#include "DirectoryEnumeration_win.h"
#include "Handles_win.h"
#include "Utf.h"
#include "WideText_win.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace orvalen {
namespace {

bool UnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Wine's own export; it names the Linux file behind a Windows path, also
// one whose last component does not exist yet.
std::string LinuxPathOf(const std::u16string& path) {
    using Convert = char*(__cdecl*)(const wchar_t*);
    // Through void(*)(): the cast GCC accepts between function pointer types.
    const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void (*)()>(found));
    char* unixPath = convert ? convert(AsWide(path)) : nullptr;
    if (!unixPath) throw std::runtime_error("no Linux path for " + ToUtf8(path));
    std::string result(unixPath);
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    return result;
}

// One argument of a command line, quoted so that the usual parsing of
// command lines gives it back unchanged, quotes and backslashes included.
std::u16string QuotedArgument(const std::u16string& arg) {
    std::u16string quoted = u"\"";
    std::size_t backslashes = 0;
    for (char16_t c : arg) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes in front of a quote are doubled, and the quote escaped.
        quoted.append(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, u'\\'); // in front of the closing quote
    return quoted + u"\"";
}

// Wine starts Linux programs through CreateProcessW, but its handle of such
// a process neither waits for it nor gives its exit code: the caller waits
// for the program's effect instead.
void StartLinuxProgram(const std::u16string& program, const std::vector<std::string>& args) {
    std::u16string commandLine = QuotedArgument(program);
    for (const std::string& arg : args)
        commandLine += u" " + QuotedArgument(FromUtf8(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::vector<wchar_t> writable(AsWide(commandLine), AsWide(commandLine) + commandLine.size() + 1);
    if (!::CreateProcessW(AsWide(program), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        throw std::runtime_error("cannot start " + ToUtf8(program));
    }
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
}

// Polls for the effect of a Linux program; gives up after half a minute.
template <class Done> bool WaitUntil(Done done) {
    for (int tries = 0; tries < 3000; ++tries) {
        if (done()) return true;
        ::Sleep(10);
    }
    return false;
}

bool Exists(const std::u16string& path) { return ::GetFileAttributesW(AsWide(path)) != INVALID_FILE_ATTRIBUTES; }

// Runs a Linux program to its end and gives its exit status, which a shell
// writes into a file that appears whole. A program that has not finished
// after half a minute is a broken set-up, and so an error, not a reason to
// skip a test.
int RunLinuxProgram(const std::string& program, const std::vector<std::string>& args) {
    static int runs = 0;
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    const std::u16string status = FromWide(temp) + u"orvalen-status-" +
                                  FromUtf8(std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++runs));
    std::vector<std::string> shellArgs{"-c", "s=$1; shift; \"$@\"; echo $? >\"$s.part\" && mv \"$s.part\" \"$s\"", "sh",
                                       LinuxPathOf(status), program};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    StartLinuxProgram(u"Z:\\bin\\sh", shellArgs);
    if (!WaitUntil([&] { return Exists(status); })) throw std::runtime_error(program + " did not finish in 30 s");
    int code = -1;
    std::ifstream(std::filesystem::path(AsWide(status))) >> code;
    ::DeleteFileW(AsWide(status));
    return code;
}

std::u16string Verbatim(const std::u16string& path) { return u"\\\\?\\" + path; }

} // namespace

bool MakeFolderLink(const std::u16string& link, const std::u16string& target) {
    // Wine 8 reports success for CreateSymbolicLinkW but makes nothing.
    if (UnderWine()) {
        const int status = RunLinuxProgram("ln", {"-s", LinuxPathOf(target), LinuxPathOf(link)});
        if (status != 0) throw std::runtime_error("ln -s failed with status " + std::to_string(status));
        return true;
    }
    return ::CreateSymbolicLinkW(AsWide(link), AsWide(target),
                                 SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
}

bool MakeFileLink(const std::u16string& link, const std::u16string& target) {
    if (UnderWine()) {
        const int status = RunLinuxProgram("ln", {"-s", LinuxPathOf(target), LinuxPathOf(link)});
        if (status != 0) throw std::runtime_error("ln -s failed with status " + std::to_string(status));
        return true;
    }
    return ::CreateSymbolicLinkW(AsWide(link), AsWide(target), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
}

void MakeFolderChain(const std::u16string& base, const std::u16string& segment, int depth, const std::u16string& file) {
    if (UnderWine()) {
        // Wine itself takes Windows paths of any length; the limit it hits
        // is Linux's PATH_MAX, so the chain is built from the Linux side,
        // each step relative to the folder before; a marker file beside the
        // chain tells when it is done.
        const std::u16string marker = base + u"\\chain-done";
        const char* script = "chdir $ARGV[0] or die; for (1..$ARGV[2]) { mkdir $ARGV[1] or die; "
                             "chdir $ARGV[1] or die; open(my $f, q(>), $ARGV[3]) or die; close $f; } "
                             "open(my $m, q(>), $ARGV[4]) or die; close $m;";
        StartLinuxProgram(u"Z:\\usr\\bin\\perl", {"-e", script, LinuxPathOf(base), ToUtf8(segment),
                                                  std::to_string(depth), ToUtf8(file), LinuxPathOf(marker)});
        if (!WaitUntil([&] { return Exists(marker); })) throw std::runtime_error("cannot build the folder chain");
        ::DeleteFileW(AsWide(marker));
        return;
    }
    // Windows takes paths past MAX_PATH in their verbatim form.
    std::u16string folder = Verbatim(base);
    for (int level = 0; level < depth; ++level) {
        folder += u'\\' + segment;
        if (!::CreateDirectoryW(AsWide(folder), nullptr)) throw std::runtime_error("CreateDirectoryW failed");
        const std::u16string filePath = folder + u'\\' + file;
        HANDLE created = ::CreateFileW(AsWide(filePath), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (created == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateFileW failed");
        UniqueHandle owner(created);
    }
}

ClosedFolder::ClosedFolder(const std::u16string& folder) : folder_(folder) {
    if (!UnderWine()) return;
    if (RunLinuxProgram("chmod", {"000", LinuxPathOf(folder)}) != 0) throw std::runtime_error("chmod 000 failed");
    closed_ = true;
}

ClosedFolder::~ClosedFolder() {
    if (closed_) RunLinuxProgram("chmod", {"755", LinuxPathOf(folder_)});
}

const ListingFailure kBrokenListing{u"FindNextFileW", ERROR_NETNAME_DELETED};

FolderLister ListerBreakingIn(const std::u16string& folder, ListingBreak where) {
    return [folder, where](const std::u16string& listed, const FolderEntrySink& sink) {
        if (listed != folder) return EnumerateFolder(listed, sink);
        return EnumerateFolderWith(FindCall::Basic, listed, sink, [where](HANDLE find, WIN32_FIND_DATAW* data) {
            if (where == ListingBreak::AtEnd && ::FindNextFileW(find, data)) return TRUE;
            ::SetLastError(ERROR_NETNAME_DELETED);
            return FALSE;
        });
    };
}

void RemoveTree(const std::u16string& root) {
    if (UnderWine()) {
        StartLinuxProgram(u"Z:\\bin\\rm", {"-rf", "--", LinuxPathOf(root)});
        WaitUntil([&] { return !Exists(root); });
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(Verbatim(root)), ignored);
}

struct VanishingFolder::State {
    UniqueHandle folder;
};

VanishingFolder::VanishingFolder(const std::u16string& folder, const std::u16string&) : state_(new State) {
    // Only the right to delete is asked for, and every kind of sharing
    // granted, so that the folder's parent can still be listed.
    const HANDLE opened = ::CreateFileW(AsWide(folder), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + ToUtf8(folder));
    state_->folder.reset(opened);
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!::SetFileInformationByHandle(opened, FileDispositionInfo, &disposition, sizeof disposition)) {
        throw std::runtime_error("cannot mark " + ToUtf8(folder) + " for deletion");
    }
}

VanishingFolder::~VanishingFolder() = default;

MappedDrive::MappedDrive(const std::u16string& folder) {
    const char* prefix = std::getenv("WINEPREFIX");
    if (!UnderWine() || !prefix) return;
    for (char16_t letter = u'q'; letter <= u'y'; ++letter) {
        const std::u16string root = {char16_t(letter - 0x20), u':', u'\\'};
        if (Exists(root)) continue;
        std::string link = std::string(prefix) + "/dosdevices/" + char(letter) + ":";
        // A letter whose link is left over, dangling, from a run that was
        // killed is not free.
        if (RunLinuxProgram("ln", {"-s", LinuxPathOf(folder), link}) != 0) continue;
        // Wine's mount manager does not learn of the letter, but the file
        // calls find the link at once.
        if (!Exists(root)) {
            StartLinuxProgram(u"Z:\\bin\\rm", {"-f", "--", link});
            throw std::runtime_error("Wine does not see the drive link " + link);
        }
        link_ = link;
        root_ = root;
        return;
    }
}

MappedDrive::~MappedDrive() {
    if (!root_) return;
    StartLinuxProgram(u"Z:\\bin\\rm", {"-f", "--", link_});
    WaitUntil([&] { return !Exists(*root_); });
}

} // namespace orvalen

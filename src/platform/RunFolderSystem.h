#pragma once
// The file-system and clock calls behind the run folders: each Run writes
// into a folder of its own inside TEMP and removes the folders of earlier
// runs whose scripts have ended.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvalen {

// A wall-clock time in the user's time zone, to the second.
struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

LocalTime LocalTimeNow();

bool IsFile(const std::u16string& path);
bool IsFolder(const std::u16string& path);

// Makes the folder `path`; false when something of that name exists
// already. Any other failure raises AppError
//   Cannot create file "{full path}". {system text}
bool MakeNewFolder(const std::u16string& path);

// The names of the folders directly inside `folder`. Links to folders are
// left out, so that nothing done to the names reaches outside `folder`.
// Empty when `folder` cannot be listed.
std::vector<std::u16string> SubfolderNames(const std::u16string& folder);

// Whether `folder` holds a file whose name matches `pattern` (such as
// "qv_*.txt") as the command interpreter's del matches long names: the
// whole name, in any letter case.
bool HoldsFileMatching(const std::u16string& folder, const std::u16string& pattern);

// The names of the files directly inside `folder`; nothing when it holds a
// folder, which no Run makes, or a link to one.
std::optional<std::vector<std::u16string>> FilesOnlyIn(const std::u16string& folder);

// A folder held open by the Run that works in it. While the hold lasts, no
// other process can take the folder for removal (RemoveUnheldFolder), also
// before anything has been written into it.
class FolderHold {
public:
    // Holds `folder`; nothing when the folder is gone or another process has
    // taken it for removal.
    static std::optional<FolderHold> Take(const std::u16string& folder);

    FolderHold(FolderHold&& other) noexcept;
    FolderHold& operator=(FolderHold&& other) noexcept;
    ~FolderHold();

private:
    // The open folder with its owner: a directory handle on Windows, a
    // descriptor on POSIX.
    struct Open;
    explicit FolderHold(std::unique_ptr<Open> open);

    std::unique_ptr<Open> open_;
};

// Takes `folder` for this process alone, then removes it with its files
// unless it holds a file whose name matches `keepPattern` (an empty pattern
// matches no file). A folder that
// another process holds (FolderHold, or a removal of its own) is left
// alone, and so is a folder with a subfolder.
void RemoveUnheldFolder(const std::u16string& folder, const std::u16string& keepPattern) noexcept;

// Deletes the files directly inside `folder` and then the folder. A folder
// that holds a subfolder was not made by the program and is left whole; a
// file that cannot be deleted (in use) stays, and so does the folder then.
// True when the folder is gone.
bool RemoveFolderWithFiles(const std::u16string& folder) noexcept;

} // namespace orvalen

#include "RunFolder.h"

#include "AppError.h"
#include "Environment.h"
#include "MergeText.h"
#include "NameText.h"
#include "TextFile.h"

#include <string>

namespace orvalen {

std::u16string JoinedClipPath(const PlanItem& item, const std::u16string& runFolder) {
    return item.listedAs.empty() ? std::u16string(item.path) : runFolder + u"\\" + std::u16string(item.listedAs);
}

namespace {

constexpr std::u16string_view kPrefix = u"Orvalen_";

// The mark of a folder that its program holds as long as it runs; no list
// or script has this name.
constexpr std::u16string_view kHeldWhileRunningMark = u"held_while_running";

// A hold refused this many times in a row is no other Run's clean-up, which
// ends at once, but a folder this process cannot open.
constexpr int kHoldAttempts = 100;

} // namespace

std::u16string RunFolderName(const LocalTime& time) {
    return std::u16string(kPrefix) + ZeroPadded(time.year, 4) + ZeroPadded(time.month, 2) + ZeroPadded(time.day, 2) +
           u"_" + ZeroPadded(time.hour, 2) + ZeroPadded(time.minute, 2) + ZeroPadded(time.second, 2);
}

bool IsRunFolderName(std::u16string_view name) {
    // "Orvalen_" yyyymmdd "_" hhnnss
    constexpr std::size_t kStampEnd = 8 + 8 + 1 + 6;
    if (name.size() < kStampEnd || !name.starts_with(kPrefix)) return false;
    if (!AllDigits(name.substr(8, 8)) || name[16] != u'_' || !AllDigits(name.substr(17, 6))) return false;
    return name.size() == kStampEnd || IsNumberedSuffix(name.substr(kStampEnd));
}

std::u16string RunTempFolder() {
    std::u16string tmp_dir = GetEnvironmentText(u"TEMP");
    if (tmp_dir.empty()) throw AppError(ErrorKind::NoTemp, {});
    return tmp_dir;
}

void RemoveFinishedRunFolders(const std::u16string& tmp_dir) {
    // An empty TEMP would list the root of the current drive.
    if (tmp_dir.empty()) throw AppError(ErrorKind::NoTemp, {});
    for (const std::u16string& name : SubfolderNames(tmp_dir)) {
        if (!IsRunFolderName(name)) continue;
        const std::u16string folder = tmp_dir + u"\\" + name;
        // Looked at before the folder is taken: a program that holds its
        // folder writes the mark while it holds it, so a folder found
        // without the mark and taken is no such program's.
        const bool ownerGone = HoldsFileMatching(folder, std::u16string(kHeldWhileRunningMark));
        RemoveUnheldFolder(folder, ownerGone ? std::u16string() : ConcatListPattern());
    }
}

NewRunFolder::NewRunFolder(const std::u16string& tmp_dir, const LocalTime& now) {
    RemoveFinishedRunFolders(tmp_dir);
    const std::u16string base = tmp_dir + u"\\" + RunFolderName(now);
    path_ = base;
    // A folder that another Run's clean-up took between its making and the
    // hold is given up for the next name.
    int refused = 0;
    for (int suffix = 2;; ++suffix) {
        if (MakeNewFolder(path_)) {
            hold_ = FolderHold::Take(path_);
            if (hold_) break;
            if (++refused == kHoldAttempts) throw AppError(ErrorKind::CannotCreateFile, path_);
        }
        path_ = NumberedName(base, suffix);
    }
}

void NewRunFolder::HoldWhileRunning() { SaveFileBytes(path_ + u"\\" + std::u16string(kHeldWhileRunningMark), {}); }

NewRunFolder::~NewRunFolder() {
    if (kept_) return;
    // The hold would keep the folder from being removed, by this process too.
    hold_.reset();
    RemoveFolderWithFiles(path_);
}

} // namespace orvalen

#include "RunFolder.h"

#include "AppError.h"
#include "Environment.h"
#include "Utf.h"

#include <string>

namespace orvalen {
namespace {

constexpr std::u16string_view kPrefix = u"Orvalen_";
constexpr std::u16string_view kNoTemp = u"The TEMP environment variable is not set.";

// A hold refused this many times in a row is no other Run's clean-up, which
// ends at once, but a folder this process cannot open.
constexpr int kHoldAttempts = 100;

std::u16string Digits(int value, std::size_t width) {
    std::u16string text = Ascii(std::to_string(value));
    if (text.size() < width) text.insert(0, width - text.size(), u'0');
    return text;
}

bool AllDigits(std::u16string_view text) {
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
    }
    return !text.empty();
}

// "_2", "_3", ...: digits without a leading zero, and never "_1".
bool IsTakenSuffix(std::u16string_view suffix) {
    if (suffix.size() < 2 || suffix[0] != u'_') return false;
    const std::u16string_view number = suffix.substr(1);
    return AllDigits(number) && number[0] != u'0' && number != u"1";
}

} // namespace

std::u16string RunFolderName(const LocalTime& time) {
    return std::u16string(kPrefix) + Digits(time.year, 4) + Digits(time.month, 2) + Digits(time.day, 2) + u"_" +
           Digits(time.hour, 2) + Digits(time.minute, 2) + Digits(time.second, 2);
}

bool IsRunFolderName(std::u16string_view name) {
    // "Orvalen_" yyyymmdd "_" hhnnss
    constexpr std::size_t kStampEnd = 8 + 8 + 1 + 6;
    if (name.size() < kStampEnd || !name.starts_with(kPrefix)) return false;
    if (!AllDigits(name.substr(8, 8)) || name[16] != u'_' || !AllDigits(name.substr(17, 6))) return false;
    return name.size() == kStampEnd || IsTakenSuffix(name.substr(kStampEnd));
}

std::u16string RunTempFolder() {
    std::u16string tmp_dir = GetEnvironmentText(u"TEMP");
    if (tmp_dir.empty()) throw AppError(std::u16string(kNoTemp));
    return tmp_dir;
}

void RemoveFinishedRunFolders(const std::u16string& tmp_dir) {
    // An empty TEMP would list the root of the current drive.
    if (tmp_dir.empty()) throw AppError(std::u16string(kNoTemp));
    for (const std::u16string& name : SubfolderNames(tmp_dir)) {
        if (IsRunFolderName(name)) RemoveUnheldFolder(tmp_dir + u"\\" + name, u"qv_*.txt");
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
            if (++refused == kHoldAttempts) throw AppError(u"Cannot create file \"" + path_ + u"\".");
        }
        path_ = base + u"_" + Ascii(std::to_string(suffix));
    }
}

NewRunFolder::~NewRunFolder() {
    if (kept_) return;
    // The hold would keep the folder from being removed, by this process too.
    hold_.reset();
    RemoveFolderWithFiles(path_);
}

} // namespace orvalen

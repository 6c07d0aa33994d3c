/*
 * Names, recognises and clears the time-stamped folders of the runs. Constructing a NewRunFolder
 * first sweeps the temp folder of earlier run folders, then makes a new one named after the given
 * time; its destructor removes that folder again unless kept_ is set. The sweep deletes a folder
 * only when its name fits the run pattern and no file in it matches qv_*.txt.
 */
#include "RunFolder.h"

#include "Utf.h"

#include <string>

namespace orvalen {
namespace {

constexpr std::u16string_view kPrefix = u"Orvalen_";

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
    // The length test comes first because the fixed positions below rely on it: date at 8 to 15,
    // "_" at 16, time at 17 to 22. The digits are not checked as a calendar date, so month 99
    // passes.
    if (name.size() < kStampEnd || !name.starts_with(kPrefix)) return false;
    if (!AllDigits(name.substr(8, 8)) || name[16] != u'_' || !AllDigits(name.substr(17, 6))) return false;
    return name.size() == kStampEnd || IsTakenSuffix(name.substr(kStampEnd));
}

void RemoveFinishedRunFolders(const std::u16string& tmp_dir) {
    for (const std::u16string& name : SubfolderNames(tmp_dir)) {
        if (!IsRunFolderName(name)) continue;
        const std::u16string folder = tmp_dir + u"\\" + name;
        if (!HoldsFileMatching(folder, u"qv_*.txt")) RemoveFolderWithFiles(folder);
    }
}

NewRunFolder::NewRunFolder(const std::u16string& tmp_dir, const LocalTime& now) {
    RemoveFinishedRunFolders(tmp_dir);
    const std::u16string base = tmp_dir + u"\\" + RunFolderName(now);
    path_ = base;
    // Each refusal moves on to the next name: base, base_2, base_3. Counting from 2 keeps to the
    // suffixes IsTakenSuffix accepts, so a later sweep recognises these folders too.
    for (int suffix = 2; !MakeNewFolder(path_); ++suffix) {
        path_ = base + u"_" + Ascii(std::to_string(suffix));
    }
}

NewRunFolder::~NewRunFolder() {
    if (!kept_) RemoveFolderWithFiles(path_);
}

} // namespace orvalen

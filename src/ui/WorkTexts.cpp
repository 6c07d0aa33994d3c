#include "WorkTexts.h"

#include "DirectoryEnumeration.h"
#include "SystemCodeText.h"
#include "Utf.h"

#include <algorithm>

namespace orvalen {
namespace {

// The text names this many folders; a card whose every hour folder failed
// would otherwise give a box taller than the screen.
constexpr std::size_t kListedFolders = 10;

constexpr std::u16string_view kLineBreak = u"\r\n";

std::u16string Count(std::size_t n) { return Ascii(std::to_string(n)); }

void AddLine(std::u16string& text, std::u16string_view line) { text.append(kLineBreak).append(line); }

// The system's words, or at least its number when it has none for the code.
std::u16string Reason(std::uint32_t code) {
    std::u16string text = SystemCodeText(code);
    return text.empty() ? u"system error " + Count(code) : text;
}

} // namespace

std::u16string SearchProgressText(const std::u16string& folder, std::size_t found) {
    return u"Searching " + folder + u"\r\n" + Count(found) + u" clips found so far";
}

std::u16string CheckProgressText(std::size_t done, std::size_t total) {
    return u"Checking clips: " + Count(done) + u" of " + Count(total);
}

std::u16string WritingRunText() { return u"Writing the lists of the videos and the merge script"; }

std::u16string NoClipsFoundText(const std::u16string& folder) {
    return u"No clips were found below \"" + folder +
           u"\". Orvalen looks for hour folders such as 2019Y07M18D08H that hold clips such as 39M00S.mp4.";
}

std::u16string NotAFolderText(const std::u16string& name) {
    return u"\"" + name +
           u"\" is not a folder on a drive. Copy the recordings into a folder, or read the memory card with a card "
           u"reader, and choose that folder.";
}

std::u16string UnreadFoldersText(const std::vector<UnreadFolder>& unread) {
    std::u16string text = unread.size() == 1
                              ? std::u16string(u"1 folder could not be read in full, so clips in it")
                              : Count(unread.size()) + u" folders could not be read in full, so clips in them";
    text += u" may be missing from the list:";
    AddLine(text, u"");
    const std::size_t listed = std::min(unread.size(), kListedFolders);
    for (std::size_t i = 0; i < listed; ++i) {
        AddLine(text, unread[i].path + u" (" + Reason(unread[i].code) + u")");
    }
    if (unread.size() > listed) AddLine(text, u"and " + Count(unread.size() - listed) + u" more");
    return text;
}

} // namespace orvalen

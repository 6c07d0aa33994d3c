/*
 * Words the progress and the outcome of long work. The progress texts are made afresh from the
 * counts passed in, so nothing is remembered between calls. The list of unread folders gives each
 * path with a reason, which falls back to the bare error number.
 */
#include "WorkTexts.h"

#include "DirectoryEnumeration.h"
#include "ListedLines.h"
#include "SystemCodeText.h"

#include <algorithm>

namespace orvalen {
namespace {

// The system's words, or at least its number when it has none for the code.
std::u16string Reason(std::uint32_t code) {
    std::u16string text = SystemCodeText(code);
    return text.empty() ? u"system error " + Number(code) : text;
}

} // namespace

std::u16string SearchProgressText(const std::u16string& folder, std::size_t found) {
    // The line break keeps the count on a line of its own, however long the folder's path is.
    return u"Searching " + folder + u"\r\n" + Number(found) + u" clips found so far";
}

std::u16string CheckProgressText(std::size_t done, std::size_t total) {
    return u"Checking clips: " + Number(done) + u" of " + Number(total);
}

std::u16string RebuildProgressText(std::size_t done, std::size_t total) {
    return u"Reading damaged clips for what can be rebuilt: " + Number(done) + u" of " + Number(total);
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
    // Both the noun and the pronoun depend on the count, so each case has its own opening and only
    // the ending is shared: 3 folders give "3 folders could not be read in full, so clips in them
    // may be missing from the list:".
    std::u16string text = unread.size() == 1
                              ? std::u16string(u"1 folder could not be read in full, so clips in it")
                              : Number(unread.size()) + u" folders could not be read in full, so clips in them";
    text += u" may be missing from the list:";
    AddListedLines(text, unread.size(),
                   [&unread](std::size_t i) { return unread[i].path + u" (" + Reason(unread[i].code) + u")"; });
    return text;
}

} // namespace orvalen

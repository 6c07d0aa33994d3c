#include "WorkTexts.h"

#include "Utf.h"

namespace orvalen {
namespace {

std::u16string Count(std::size_t n) { return Ascii(std::to_string(n)); }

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

} // namespace orvalen

/*
 * Picks out the fragmented clips that were cut short, then writes the whole samples of each to a
 * new file; the writing reads each clip again and holds it to the planned tick count.
 */
#include "FragmentCopies.h"

#include "AppError.h"
#include "FileBytes.h"
#include "FragmentCut.h"
#include "NameText.h"
#include "TextFile.h"

namespace orvalen {

std::vector<FragmentCopy> PlanFragmentCopies(const std::vector<CollectedClip>& clips,
                                             const std::vector<ClipCheckResult>& results) {
    std::vector<FragmentCopy> copies;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i].condition != ClipCondition::CutShort || !results[i].fragmented) continue;
        // Numbered by the copies planned so far, not by the clip's place: cut clips at places 2
        // and 5 become cut_0001.mp4 and cut_0002.mp4.
        copies.push_back({i, clips[i].path, results[i].length.keptTicks,
                          u"cut_" + ZeroPadded(static_cast<long long>(copies.size() + 1), 4) + u".mp4"});
    }
    return copies;
}

bool WriteFragmentCopies(std::span<const FragmentCopy> copies, const std::u16string& folder, std::stop_token stop) {
    for (const FragmentCopy& copy : copies) {
        if (stop.stop_requested()) return false;
        const auto clip = ReadFileBytes(copy.cutPath);
        const auto made = clip ? WholeSamplesCopy(*clip) : std::nullopt;
        // A clip that keeps other samples now is not the clip that was
        // checked and planned.
        if (!made || made->keptTicks != copy.keptTicks) throw AppError(ErrorKind::ClipChanged, copy.cutPath);
        SaveFileBytes(folder + u"\\" + copy.fileName, made->bytes);
    }
    // A stop asked during the last copy also gives false, though every file is written.
    return !stop.stop_requested();
}

} // namespace orvalen

/*
 * Keeps the version numbers of the last file read and a text made from the first three.
 */
#include "rsFileVersion.h"

#include "Utf.h"

#include <string>

namespace orvalen {

TrsFileVersion::TrsFileVersion() { SetDefaultProperties(); }

void TrsFileVersion::SetDefaultProperties() {
    FVersion.clear();
    FMajor = 0;
    FMinor = 0;
    FRelease = 0;
    FBuild = 0;
}

bool TrsFileVersion::GetFileVersion(const std::u16string& sFile) {
    // The read fills locals first, and the fields change only once its outcome is known.
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Release = 0;
    std::uint16_t Build = 0;
    if (!ReadVersionInfo(sFile, &Major, &Minor, &Release, &Build)) {
        SetDefaultProperties();
        return false;
    }
    // The numbers are unsigned 16-bit values; widening them keeps 65535 as 65535.
    FMajor = Major;
    FMinor = Minor;
    FRelease = Release;
    FBuild = Build;
    // Numbers 1, 2, 3 and 40 give "1.2.3".
    FVersion = Ascii(std::to_string(FMajor) + "." + std::to_string(FMinor) + "." + std::to_string(FRelease));
    return true;
}

} // namespace orvalen

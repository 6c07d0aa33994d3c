#pragma once
// Reads the four version numbers of an executable file and keeps them, with
// the short version text that the window's caption shows.
#include <cstdint>
#include <string>

namespace orvalen {

class TrsFileVersion {
public:
    // Starts with the defaults: empty text and four zeros.
    TrsFileVersion();

    // Reads the version numbers of the file sFile. Afterwards the properties
    // hold that file's numbers and version text, or the defaults when the
    // read failed, so a failure also wipes an earlier successful read.
    bool GetFileVersion(const std::u16string& sFile);

    // Major, minor and release numbers joined by full stops, such as "1.0.0";
    // the build number is never part of it. Empty when the last read failed.
    const std::u16string& Version() const noexcept { return FVersion; }
    std::int32_t Major() const noexcept { return FMajor; }
    std::int32_t Minor() const noexcept { return FMinor; }
    std::int32_t Release() const noexcept { return FRelease; }
    std::int32_t Build() const noexcept { return FBuild; }

protected:
    void SetDefaultProperties();

    // Reads the file version of sProgram into each of the four places that
    // is not null; stores nothing when the read fails. Each host supplies
    // its own (rsFileVersion_win.cpp, rsFileVersion_posix.cpp).
    bool ReadVersionInfo(const std::u16string& sProgram, std::uint16_t* Major, std::uint16_t* Minor,
                         std::uint16_t* Release, std::uint16_t* Build);

private:
    std::u16string FVersion;
    std::int32_t FMajor = 0;
    std::int32_t FMinor = 0;
    std::int32_t FRelease = 0;
    std::int32_t FBuild = 0;
};

} // namespace orvalen

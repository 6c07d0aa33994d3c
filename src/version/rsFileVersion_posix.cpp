#include "rsFileVersion.h"

#include "HostPath_posix.h"
#include "ProgramVersion.h"

#include <filesystem>
#include <system_error>

namespace orvalen {

// Native executables carry no version resource. The program's own numbers are
// built in from the same definition that feeds the Windows version resource,
// so this reader gives them for the running executable itself and finds no
// version information in any other file. The executable is recognised by its
// file identity, so every spelling of its path and every link to it counts,
// while a copy of it is another file and has no version.
bool TrsFileVersion::ReadVersionInfo(const std::u16string& sProgram, std::uint16_t* Major, std::uint16_t* Minor,
                                     std::uint16_t* Release, std::uint16_t* Build) {
    std::error_code error;
    if (!std::filesystem::equivalent(ToHostPath(sProgram), "/proc/self/exe", error)) return false;

    if (Major) *Major = kProgramVersionMajor;
    if (Minor) *Minor = kProgramVersionMinor;
    if (Release) *Release = kProgramVersionRelease;
    if (Build) *Build = kProgramVersionBuild;
    return true;
}

} // namespace orvalen

#pragma once
// The file system of the drive that holds a folder, by the name the system
// gives it ("NTFS", "FAT32", "exFAT", ...): some cannot hold a file as
// large as a merged video.
#include <string>

namespace orvalen {

// The name of the file system of the volume that holds `folder`; empty when
// the system does not tell (no such folder, a share that does not answer).
std::u16string FileSystemName(const std::u16string& folder);

} // namespace orvalen

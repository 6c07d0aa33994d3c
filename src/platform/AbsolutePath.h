#pragma once
// A path as a user types it, relative to the working folder, made
// absolute. Paths that go into files read by another program from another
// folder (a concat list, which ffmpeg reads relative to the list's own
// folder) must not depend on the folder the program was started in.
#include <string>

namespace orvalen {

// `path` from the working folder: as GetFullPathNameW forms it on Windows
// ("." and ".." resolved, "/" as "\"); on POSIX the working folder put
// before a relative path and its "." parts dropped, while ".." stays for
// the system to follow, as it does through a link. An absolute path keeps
// its form; an empty one stays empty, and so does the path when the
// working folder cannot be read.
std::u16string AbsolutePath(const std::u16string& path);

} // namespace orvalen

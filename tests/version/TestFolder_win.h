#pragma once
// Where the tests find the files the build made for them.
#include "ExecutablePath.h"
#include "PathSeparators.h"
#include "TestFiles.h"

#include <string>

namespace orvalen {

// The folder of the running test program, with its final backslash; the
// test DLLs and the stand-in program are built into it.
inline std::u16string TestFolder() {
    std::u16string path = ExecutablePath();
    return path.substr(0, path.rfind(u'\\') + 1);
}

// Orvalen.exe, or the empty text when this build has none.
inline std::u16string OrvalenPath() {
    if (kOrvalenRelativePath[0] == u'\0') return {};
    return WithSeparators(TestFolder() + kOrvalenRelativePath, u'\\');
}

} // namespace orvalen

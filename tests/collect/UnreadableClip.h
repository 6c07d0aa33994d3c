#pragma once
// A clip that exists but that this process cannot open for reading, made so
// the way each host allows also for root and under Wine.
#include "ClipCheck.h"

#include <string>

namespace orvalen {

// CheckClip of the file at `path` while it cannot be read. Windows: another
// handle holds the file open and shares nothing, as a program still writing
// it may. POSIX: its permissions deny reading, and the check runs in a child
// process without the capabilities that let root read it all the same.
ClipCondition CheckClipWhileUnreadable(const std::u16string& path);

} // namespace orvalen

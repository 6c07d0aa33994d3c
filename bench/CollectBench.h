#pragma once
// The benchmark's work, shared by the Windows and the native entry point.
#include <string>

namespace orvalen {

// Searches the folder for "*.mp4", filters the list and prints the number of
// clips (with `listing`, every clip path first) on the standard output and
// the time the search and the filter took on the standard error.
int RunCollectBench(const std::u16string& root, bool listing);

} // namespace orvalen

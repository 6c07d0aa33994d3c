#pragma once
// The clip check's benchmark, shared by the Windows and the native entry
// point.
#include <chrono>
#include <string>

namespace orvalen {

// Runs `runs` times over the folder: the collection (search and filter),
// the opening and closing of every clip it found (the floor of any check
// that reads them), the check of every clip one at a time, the same check
// with kChecksInFlight clips in flight, and the writing of the concat lists
// and the merge script into `scratch` for the intact clips, as a Run does it.
// With a `perRequest` above zero both checks go through the slow-device
// double, which waits that long before each open and read. Prints each
// run's times and, last, one line with the medians in milliseconds:
// "median collect=... open=... check=... inflight=... merge=...".
int RunClipCheckBench(const std::u16string& root, const std::u16string& scratch, int runs,
                      std::chrono::microseconds perRequest);

} // namespace orvalen

#pragma once
// What the window says about its long work and about a search that found
// nothing or could not read every folder.
#include "FindFiles.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvalen {

// During the search: the folder being searched, then the count so far.
std::u16string SearchProgressText(const std::u16string& folder, std::size_t found);

// During Run's check: "Checking clips: {done} of {total}".
std::u16string CheckProgressText(std::size_t done, std::size_t total);

// After the check, while the clips that lost their index are read for what
// can be rebuilt: "Reading damaged clips for what can be rebuilt: {done} of
// {total}".
std::u16string RebuildProgressText(std::size_t done, std::size_t total);

// While a checked Run makes its folder, writes its lists and its script
// and hands the script to the shell.
std::u16string WritingRunText();

// After a search that found no clip below `folder`.
std::u16string NoClipsFoundText(const std::u16string& folder);

// When the chosen place has no file-system path, only a display name: a
// phone or camera on USB, a library.
std::u16string NotAFolderText(const std::u16string& name);

// After a search that could not read every folder, in the order the search
// came to them, each with the system's words for why. Lines are separated
// by CR LF, as Windows texts are:
//   {n} folders could not be read in full, so clips in them may be missing
//   from the list:                 (one line; "1 folder ... in it" for one)
//   (empty line)
//   {path} ({system's text})       one line each for the first 10
//   and {m} more                   when there are more
std::u16string UnreadFoldersText(const std::vector<UnreadFolder>& unread);

} // namespace orvalen

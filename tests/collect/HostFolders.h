#pragma once
// Test set-up that needs the host's own calls: links to folders, folder
// chains longer than the host's path limit, and removing such trees.
#include <string>

namespace orvalen {

// A link at `link` to the folder `target`: a symbolic link natively, a Linux
// symbolic link under Wine (whose own symbolic links are not real), a
// directory symbolic link on Windows. False when the host refuses one.
bool MakeFolderLink(const std::u16string& link, const std::u16string& target);

// Below `base`, `depth` folders named `segment`, each inside the one before
// and each holding an empty file named `file`. Built step by step from the
// folder before, so the chain can go past the host's path limit.
void MakeFolderChain(const std::u16string& base, const std::u16string& segment, int depth, const std::u16string& file);

// Removes the folder and everything in it, however deep; links are removed,
// not followed.
void RemoveTree(const std::u16string& root);

} // namespace orvalen

#pragma once
// The file mask of the search, matched the way the system's own file search
// matches a name: against the whole name, without regard to letter case.
#include <string_view>

namespace orvalen {

// The letter-case folding of the match: ASCII, Latin-1, Greek and Cyrillic
// small letters become capitals; every other code unit stays as it is.
char16_t FoldCase(char16_t c);

// "*" stands for any run of characters (also none), "?" for exactly one;
// every other character stands for itself in either case. A mask that ends
// in ".*" also matches a name without that dot, so "*.*" matches every name,
// hour folder names (which have no dot) included.
bool MatchesWildcard(std::u16string_view name, std::u16string_view mask);

} // namespace orvalen

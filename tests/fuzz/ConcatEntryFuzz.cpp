// Concat entries: ffmpeg's quoting rules give every path back exactly,
// and a list's bytes are UTF-8 without byte-order mark that decode to the
// same lines.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "MergeText.h"
#include "TextReference.h"

#include <cstdint>

using namespace orvalen;
using namespace orvalen::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::vector<std::u16string> paths;
    std::vector<std::u16string> entries;
    bool has_line_break = false;
    while (!input.Empty() && paths.size() < 64) {
        paths.push_back(input.Text());
        entries.push_back(ConcatEntry(paths.back()));
        const std::optional<std::u16string> parsed = ParseConcatFileLine(entries.back());
        Check(parsed == paths.back(), "the entry quotes its path for ffmpeg",
              [&] { return Show(paths.back()) + " as " + Show(entries.back()); });
        has_line_break |= paths.back().find_first_of(u"\r\n") != std::u16string::npos;
    }

    const std::string bytes = EncodeConcatList(entries);
    Check(bytes.rfind("\xEF\xBB\xBF", 0) == std::string::npos, "a concat list has no byte-order mark");
    const std::optional<std::u16string> decoded = DecodeStrictUtf8(bytes);
    Check(decoded.has_value(), "a concat list is well-formed UTF-8");
    std::u16string expected;
    for (const std::u16string& entry : entries)
        expected += WithoutLoneSurrogates(entry) + u"\r\n";
    Check(*decoded == expected, "a concat list decodes to its entries, each ended by CR LF",
          [&] { return Show(*decoded); });
    // A path never holds a line break; without one every entry is a line
    // of its own.
    if (!has_line_break) {
        const auto lines = SplitCrLfLines(*decoded);
        Check(lines && lines->size() == paths.size(), "a concat list has one line per entry");
        for (std::size_t i = 0; i < paths.size(); ++i) {
            Check(ParseConcatFileLine((*lines)[i]) == WithoutLoneSurrogates(paths[i]),
                  "each line of a concat list names its path", [&] { return Show(paths[i]); });
        }
    }
    return 0;
}

// Script lines: for any folder names, cmd splits a group command into the
// program, the fixed options and the three paths, and nothing outside
// quotes but the fixed words; the script's bytes decode back to its text.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "MergeText.h"
#include "ScriptLines.h"
#include "TextReference.h"

#include <cstdint>

using namespace orvalen;
using namespace orvalen::fuzz;

namespace {

std::string ShowTokens(const std::optional<std::vector<BatchToken>>& tokens) {
    if (!tokens) return "(no split)";
    std::string shown;
    for (const BatchToken& token : *tokens)
        shown += (token.kind == BatchToken::Operator ? " op " : " ") + Show(token.text);
    return shown;
}

constexpr std::string_view kUtf8Switch = "@chcp 65001 >nul\r\n";

// The script's text as cmd reads it: after the switch line as UTF-8,
// otherwise in the console's code page, which is UTF-8 on this host.
std::optional<std::u16string> DecodeScript(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Switch)) bytes.remove_prefix(kUtf8Switch.size());
    return DecodeStrictUtf8(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    // The group is named after a camera folder, so it holds what a folder
    // name may hold.
    const std::u16string cur_dir = input.PathText();
    const std::u16string tmp_dir = input.PathText();
    const std::u16string group = input.PathText();
    const std::u16string target = input.PathText();
    const auto context = [&] {
        return "cur_dir " + Show(cur_dir) + " tmp_dir " + Show(tmp_dir) + " group " + Show(group) + " target " +
               Show(target);
    };

    const std::u16string command = GroupCommand(cur_dir, tmp_dir, group, target);
    const auto command_tokens = SplitBatchLine(command);
    Check(command_tokens == ExpectedGroupCommand(cur_dir, tmp_dir, group, target),
          "cmd reads a group command as the program, the options and the three paths",
          [&] { return context() + "\nline " + Show(command) + "\nsplit" + ShowTokens(command_tokens); });

    const std::u16string cleanup = CleanupLine(tmp_dir);
    const auto cleanup_tokens = SplitBatchLine(cleanup);
    Check(cleanup_tokens == ExpectedCleanupLine(tmp_dir), "cmd reads the clean-up line as del and one path",
          [&] { return context() + "\nline " + Show(cleanup) + "\nsplit" + ShowTokens(cleanup_tokens); });

    // Any further texts, lone surrogates included, as lines of a script.
    std::vector<std::u16string> lines{command, cleanup};
    while (!input.Empty() && lines.size() < 16)
        lines.push_back(input.Text());
    const std::string bytes = EncodeMergeScript(lines, kUtf8CodePage);
    std::u16string expected;
    for (const std::u16string& line : lines)
        expected += WithoutLoneSurrogates(line) + u"\r\n";
    const std::optional<std::u16string> decoded = DecodeScript(bytes);
    Check(decoded == expected, "the script decodes back to its lines", context);
    return 0;
}

#pragma once
// Text in a Windows code page, the way the command interpreter reads a batch
// file. The conversion depends on the code page and the text only; which
// code page the console uses is read elsewhere (ConsoleCodePage.h), by
// whoever runs the merge.
#include <optional>
#include <string>
#include <string_view>

namespace orvalen {

// A Windows code page identifier, as GetOEMCP gives it: 437, 850, 866, ...
// It has no default, so that every holder says which code page it means.
class CodePage {
public:
    explicit constexpr CodePage(unsigned id) : id_(id) {}
    constexpr unsigned Id() const { return id_; }
    friend constexpr bool operator==(CodePage, CodePage) = default;

private:
    unsigned id_;
};

// CP_UTF8.
inline constexpr CodePage kUtf8CodePage{65001};

// The text in `codePage`, when every character of it has an exact
// counterpart there; nullopt when any would need a substitute, or when the
// host does not know the code page. A host without code pages (POSIX)
// converts with iconv, and takes any text for UTF-8, as its own console
// reads it.
std::optional<std::string> EncodeInCodePage(std::u16string_view text, CodePage codePage);

} // namespace orvalen

#include "CodePage.h"

#include "Utf.h"

#include <iconv.h>

#include <bit>
#include <memory>
#include <string>
#include <type_traits>

namespace orvalen {
namespace {

struct CloseIconv {
    void operator()(iconv_t converter) const { ::iconv_close(converter); }
};
using UniqueIconv = std::unique_ptr<std::remove_pointer_t<iconv_t>, CloseIconv>;

} // namespace

std::optional<std::string> EncodeInCodePage(std::u16string_view text, CodePage codePage) {
    // The host's console reads UTF-8, and the native build has always
    // written its scripts so, a lone surrogate as U+FFFD.
    if (codePage == kUtf8CodePage) return ToUtf8(text);
    const std::string target = "CP" + std::to_string(codePage.Id());
    const char* source = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
    // Without //TRANSLIT, iconv refuses a character that the code page
    // lacks (EILSEQ), as Windows does without best fit; so does a lone
    // surrogate.
    const iconv_t opened = ::iconv_open(target.c_str(), source);
    if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    const UniqueIconv converter(opened);
    std::string bytes(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    std::size_t inLeft = text.size() * sizeof(char16_t);
    char* out = bytes.data();
    std::size_t outLeft = bytes.size();
    if (::iconv(converter.get(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    // A stateful code page ends in its initial shift state.
    if (::iconv(converter.get(), nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    bytes.resize(bytes.size() - outLeft);
    return bytes;
}

} // namespace orvalen

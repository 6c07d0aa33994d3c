#pragma once
// How a property check reports a broken property: it names the property
// and the values, then aborts, which the fuzzer records as a crash with
// the input that caused it and the corpus replay reports as a failed test.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

namespace orvalen::fuzz {

// The text with every character outside printable ASCII as \uXXXX, so
// that lone surrogates and control characters show in the report.
inline std::string Show(std::u16string_view text) {
    std::string shown = "\"";
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != u'\\' && c != u'"') {
            shown += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
            shown += code;
        }
    }
    return shown + "\"";
}

// The corpus file being replayed, named in the report; the fuzzer names
// its inputs itself.
inline std::string& CurrentInputName() {
    static std::string name;
    return name;
}

[[noreturn]] inline void Broken(std::string_view property, const std::string& details = {}) {
    std::fprintf(stderr, "Broken: %.*s\n%s\n", static_cast<int>(property.size()), property.data(), details.c_str());
    if (!CurrentInputName().empty()) std::fprintf(stderr, "Input: %s\n", CurrentInputName().c_str());
    std::abort();
}

// `details` is a text, or a function that makes it, which then runs only
// when the property is broken: the checks run millions of times.
template <typename Details = std::string>
void Check(bool holds, std::string_view property, const Details& details = {}) {
    if (holds) return;
    if constexpr (std::is_invocable_v<Details>) {
        Broken(property, details());
    } else {
        Broken(property, details);
    }
}

} // namespace orvalen::fuzz

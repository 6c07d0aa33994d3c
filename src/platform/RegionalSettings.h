#pragma once
#include <string>

namespace orvalen {

// Separators of the user's regional settings, as used in the program's
// date-and-time error text. Hosts without regional settings give "/", ":", ".".
struct DateTimeSeparators {
    std::u16string date;
    std::u16string time;
    std::u16string decimal;
};

DateTimeSeparators UserDateTimeSeparators();

} // namespace orvalen

/*
 * Asks Windows for each separator on its own, so one that cannot be read falls back without
 * affecting the others.
 */
#include "RegionalSettings.h"

#include "WideText_win.h"

#include <windows.h>

namespace orvalen {
namespace {

std::u16string LocaleText(LCTYPE type, const char16_t* fallback) {
    wchar_t buffer[16] = {};
    int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 16);
    // The length counts the terminating null: 0 is a failure, 1 an empty text.
    if (length <= 1) return fallback;
    return FromWide({buffer, static_cast<std::size_t>(length - 1)});
}

} // namespace

DateTimeSeparators UserDateTimeSeparators() {
    return {LocaleText(LOCALE_SDATE, u"/"), LocaleText(LOCALE_STIME, u":"), LocaleText(LOCALE_SDECIMAL, u".")};
}

} // namespace orvalen

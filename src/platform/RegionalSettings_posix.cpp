/*
 * Gives constants, so the result is the same on every call.
 */
#include "RegionalSettings.h"

namespace orvalen {

DateTimeSeparators UserDateTimeSeparators() { return {u"/", u":", u"."}; }

} // namespace orvalen

/*
 * Gives UTF-8 without asking the host, whatever its locale is.
 */
#include "ConsoleCodePage.h"

namespace orvalen {

CodePage ConsoleCodePage() { return kUtf8CodePage; }

} // namespace orvalen

#pragma once
// How the window words a Run that PrepareRun refused: the message of the
// error box, from the refusal's data.
#include "RunChecks.h"

#include <string>

namespace orvalen {

// The errors that the window's own checks and errors give for the same
// cause (ErrorText), the lists of RunTexts for the clips, and each with the
// window's way out.
std::u16string RefusalMessage(const RunRefusal& refusal);

} // namespace orvalen

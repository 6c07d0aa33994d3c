#pragma once
// What the window's long work gives back, one value for each kind of work:
// the clips a search found, a prepared Run or its refusal, the end of a Run
// carried out.
#include "PreparedRun.h"
#include "RunPipeline.h"
#include "Stopped.h"

#include <memory>
#include <variant>

namespace orvalen {

// The script has been handed to the shell.
struct RunCarriedOut {};

// Stopped when the work stopped before it made anything.
using WorkValue = std::variant<Stopped, FoundClips, std::unique_ptr<PreparedRun>, RunRefusal, RunCarriedOut>;

} // namespace orvalen

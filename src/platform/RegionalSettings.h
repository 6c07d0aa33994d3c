#pragma once
// The user's regional settings, read by whoever runs the merge and handed to
// the planner, which reads nothing from the machine.
#include "DateTimeSeparators.h"

namespace orvalen {

// Hosts without regional settings give "/", ":", ".".
DateTimeSeparators UserDateTimeSeparators();

} // namespace orvalen

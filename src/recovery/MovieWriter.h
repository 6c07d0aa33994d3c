#pragma once
// The bytes of a rebuilt clip: the kept data in a new "mdat" box and a new
// "moov" box that indexes it, from the reference's boxes.
#include "ClipRebuild.h"

#include <string>
#include <string_view>

namespace orvalen {

std::string WriteRebuiltClip(const RebuildPlan& plan, std::string_view cutClip);

} // namespace orvalen

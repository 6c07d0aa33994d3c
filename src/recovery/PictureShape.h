#pragma once
#include <cstdint>

namespace orvalen {

// How a camera makes its pictures, as its intact clips show: then a walk
// over its cut data takes nothing for a picture that is not so made.
struct PictureShape {
    // A picture is its prefix units and one slice, nothing after it; a
    // unit that would continue it ends the walk (UnknownBytes) instead.
    bool oneSlice = false;
    // The NAL unit types that may come before the first slice of key
    // pictures and of the others (a bit for each type); a picture with
    // another before it is not taken, and the walk ends at its start.
    std::uint64_t keyPrefixTypes = ~std::uint64_t{0};
    std::uint64_t otherPrefixTypes = ~std::uint64_t{0};
};

} // namespace orvalen

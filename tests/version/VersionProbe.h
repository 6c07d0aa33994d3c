#pragma once
// Test helpers: a reader that lets tests call ReadVersionInfo directly, and
// the path form the core uses for files the tests make.
#include "PathSeparators.h"
#include "rsFileVersion.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace orvalen {

class VersionProbe : public TrsFileVersion {
public:
    using TrsFileVersion::ReadVersionInfo;
};

// Backslash separators on every host, as the core's paths have them.
inline std::u16string CorePath(const std::filesystem::path& path) { return WithSeparators(path.u16string(), u'\\'); }

inline void ExpectDefaults(const TrsFileVersion& reader) {
    EXPECT_EQ(reader.Version(), u"");
    EXPECT_EQ(reader.Major(), 0);
    EXPECT_EQ(reader.Minor(), 0);
    EXPECT_EQ(reader.Release(), 0);
    EXPECT_EQ(reader.Build(), 0);
}

// Calls ReadVersionInfo with every choice of null places. Each call must
// give the result of the call with all four places, fill exactly the places
// it was given (with the numbers `expected` on success) and leave the places
// untouched when the read fails.
inline void ExpectEveryChoiceOfPlaces(const std::u16string& file, bool expectedResult,
                                      const std::array<std::uint16_t, 4>& expected) {
    constexpr std::uint16_t kUntouched = 0xBEEF;
    VersionProbe probe;
    for (unsigned given = 0; given < 16; ++given) {
        SCOPED_TRACE(testing::Message() << "places given (bit 0 = Major): " << given);
        std::array<std::uint16_t, 4> places;
        places.fill(kUntouched);
        std::array<std::uint16_t*, 4> pointers{};
        for (int i = 0; i < 4; ++i) {
            if (given & (1u << i)) pointers[i] = &places[i];
        }
        EXPECT_EQ(probe.ReadVersionInfo(file, pointers[0], pointers[1], pointers[2], pointers[3]), expectedResult);
        for (int i = 0; i < 4; ++i) {
            const bool filled = expectedResult && (given & (1u << i));
            EXPECT_EQ(places[i], filled ? expected[i] : kUntouched) << "place " << i;
        }
    }
}

} // namespace orvalen

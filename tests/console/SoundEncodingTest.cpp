#include "SoundEncoding.h"

#include "MergeText.h"

#include <gtest/gtest.h>

namespace orvalen {
namespace {

// The rate of the encoded sound is the one the script's command converts a
// group's sound at, read from the same arguments.
TEST(SoundEncoding, TheRateIsTheScriptsRate) {
    for (const std::uint32_t kbps : {32u, 40u, 48u, 64u, 128u}) {
        for (const GroupClips clips : {GroupClips::Whole, GroupClips::SomeCutShort}) {
            const std::vector<std::u16string> arguments =
                GroupArguments(u"C:\\tmp\\qv_a.txt", GroupSound::ConvertToAac(kbps), clips);
            EXPECT_EQ(ConvertedKbpsOf(arguments), kbps);
        }
    }
    EXPECT_EQ(ConvertedKbpsOf(GroupArguments(u"C:\\tmp\\qv_a.txt", GroupSound::Copy())), std::nullopt);
    for (const std::u16string_view value : {u"", u"k", u"32", u"32kk", u"0k", u"x32k"})
        EXPECT_EQ(ConvertedKbpsOf(std::vector<std::u16string>{u"-b:a", std::u16string(value)}), std::nullopt);
}

// Every clip is encoded, by at most as many ffmpegs at once as there are
// workers, each taking no more than its share and never a whole long
// video.
TEST(SoundEncoding, ClipsAreSharedAmongTheWorkers) {
    struct Case {
        std::size_t clips;
        unsigned workers;
        std::size_t each;
    };
    for (const Case& c : {Case{1, 15, 1}, Case{3, 15, 1}, Case{60, 15, 4}, Case{60, 2, 8}, Case{7, 2, 4},
                          Case{1440, 4, 8}, Case{5, 0, 5}}) {
        EXPECT_EQ(ClipsPerFfmpeg(c.clips, c.workers), c.each) << c.clips << " clips, " << c.workers << " workers";
    }
}

} // namespace
} // namespace orvalen

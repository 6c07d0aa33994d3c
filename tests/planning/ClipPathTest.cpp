#include "ClipPath.h"

#include <gtest/gtest.h>

namespace orvalen {
namespace {

TEST(ClipPath, ReadsTheLayout) {
    EXPECT_TRUE(IsClipPath(u"D:\\Cams\\Porch\\2019Y07M18D08H\\39M00S.mp4"));
    EXPECT_EQ(GetCameraName(u"D:\\Cams\\Porch\\2019Y07M18D08H\\39M00S.mp4"), u"Porch");
}

} // namespace
} // namespace orvalen

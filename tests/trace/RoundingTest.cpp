// The passes' rounding is inlined; the frames stay the same only while it
// gives what the C library's lrint gives (its low 32 bits) for every input,
// including values outside int32, NaN and the infinities, in any rounding mode.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "raymath.h"

namespace {

TEST(RoundingTest, AgreesWithLrintForEveryKindOfValue) {
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f,     -0.0f,   0.5f,       1.5f,          -2.5f,
                            2.4999f,  -7.51f,  8388607.5f, 2147483520.0f, -2147483648.0f,
                            3.0e9f,   -3.0e9f, 6.0e9f,     1.0e19f,       -1.0e30f,
                            1.0e-40f, inf,     -inf,       std::nanf(""), 65535.5f};
    const int modes[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
    for (int mode : modes) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (float v : values) {
            const auto expected = static_cast<int32_t>(std::lrint(v));
            EXPECT_EQ(RoundToInt(v), expected) << v << " mode " << mode;
            const auto expectedWide = static_cast<int32_t>(std::lrint(static_cast<double>(v) * 3));
            EXPECT_EQ(RoundToInt(static_cast<double>(v) * 3), expectedWide)
                << v << " mode " << mode;
        }
    }
    std::fesetround(FE_TONEAREST);
}

}  // namespace

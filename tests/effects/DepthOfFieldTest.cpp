// Depth of field: the expanded 12.4 words and the blur by distance from the
// focus.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "DepthOfField.h"
#include "RenderBuffers.h"

namespace {

// The frame is 6 by 4 blocks, so the last block column starts at x = 20 and the last block row at
// y = 12.
constexpr int32_t kWidth = 24, kHeight = 16, kBlock = 4;
constexpr float kRange2 = 10'000.0f;

int Channel(uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

struct DofFixture {
    // The pitch is 3 pixels more than the width, so code that steps rows by the width hits the
    // wrong pixels. pitch is declared before frame, so it is set by the time it sizes the frame.
    DofFixture()
        : pitch(kWidth + 3),
          frame(pitch * kHeight, 0),
          dof(2 * kWidth * kHeight),
          depth(2 * kWidth * kHeight, 0.0f),
          recip(kRecipTableSize) {
        // Entry i is 2^28 / (65,536 + 32 i) in whole numbers, 4,096 for i = 0.
        for (int i = 0; i < kRecipTableSize; ++i) recip[i] = 268'435'456 / (65'536 + 32 * i);
        buffers = {dof.data(), depth.data(), recip.data(), static_cast<size_t>(kWidth * kHeight)};
    }
    uint32_t& At(int x, int y) { return frame[y * pitch + x]; }
    void SetDepth(float d) {
        // The depth goes into the even words, one per pixel; the odd words keep their 0.
        for (size_t i = 0; i < depth.size(); i += 2) depth[i] = d;
    }
    void Pass(float focus) {
        ExpandFrameInto(frame.data(), pitch, kWidth, kHeight, kBlock, kBlock, buffers);
        BlurByDepth(frame.data(), pitch, kWidth, kHeight, kBlock, kBlock, focus, kRange2 * 0.001f,
                    kRange2 * 0.999f, kRange2, buffers);
    }
    int pitch;
    std::vector<uint32_t> frame, dof;
    std::vector<float> depth;
    std::vector<int32_t> recip;
    DofBuffers buffers;
};

TEST(DepthOfField, PixelsExpandToTwelveFourWords) {
    // Each 8-bit channel becomes c * 16 + 8: 0xFF gives 0xFF8 and 0x01 gives 0x018, packed as
    // 0x0FF80018. The green byte 0x80 must not show up in it.
    EXPECT_EQ(DofRedBlue(0xFF8001), (0xFFu * 16 + 8) << 16 | (0x01u * 16 + 8));
    EXPECT_EQ(DofGreen(0x008000), 0x80u * 16 + 8);
    EXPECT_EQ(DofRedBlue(0), 0x80008u);
    EXPECT_EQ(DofGreen(0xFFFFFF), 0xFF8u);
}

TEST(DepthOfField, BlocksAtTheFocusOrBeyondTheFarLimitStaySharp) {
    // The first depth is at the focus. The second is 9,995 away, past the far limit of 9,990 that
    // Pass hands over. NaN fails ordered comparisons, and such a block has to stay sharp too.
    for (float depth : {5'000.0f, 9'995.0f + 5'000.0f, std::numeric_limits<float>::quiet_NaN()}) {
        DofFixture f;
        for (size_t i = 0; i < f.frame.size(); ++i) f.frame[i] = (i % 3) ? 0xFFFFFF : 0x000000;
        const std::vector<uint32_t> before = f.frame;
        f.SetDepth(depth);
        f.Pass(5'000.0f);
        EXPECT_EQ(f.frame, before) << depth;
    }
}

TEST(DepthOfField, AnOutOfFocusBlockSpreadsItsLightAndKeepsAFlatColour) {
    DofFixture f;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) f.At(x, y) = x < 12 ? 0x406080 : 0x000000;
    f.At(18, 6) = 0xFFFFFF;
    f.SetDepth(9'000.0f);  // B = 9,000: weight o = 58,982 of 65,536
    f.Pass(0.0f);
    // A flat area keeps its colour (within the rounding of the 12.4 words).
    for (int shift : {16, 8, 0}) {
        EXPECT_NEAR(Channel(f.At(4, 5), shift), Channel(0x406080, shift), 1) << shift;
    }
    // The lone white pixel is spread over its ring: about 255 / 9 each.
    EXPECT_LT(Channel(f.At(18, 6), 8), 40);
    EXPECT_GT(Channel(f.At(19, 7), 8), 20);
    EXPECT_GT(Channel(f.At(17, 5), 8), 20);
    EXPECT_EQ(f.At(18, 9), 0u) << "two rows away";
    // The last block row and column (the expanded area's end) stay.
    EXPECT_EQ(f.At(4, 13), 0x406080u);
    EXPECT_EQ(f.At(21, 6), 0u);
}

TEST(DepthOfField, TheWeightGrowsWithTheDistanceFromTheFocus) {
    // Starting at 255 makes the first depth already dim the white pixel; each later depth must dim
    // it further. A new fixture per depth is needed because Pass writes into the frame.
    int previous = 255;
    for (float depth : {1'000.0f, 4'000.0f, 9'000.0f}) {
        DofFixture f;
        f.At(6, 6) = 0xFFFFFF;
        f.SetDepth(depth);
        f.Pass(0.0f);
        const int centre = Channel(f.At(6, 6), 16);
        EXPECT_LT(centre, previous) << depth;
        previous = centre;
    }
}

TEST(DepthOfField, BuffersTooSmallForTheFrameLeaveItAlone) {
    DofFixture f;
    f.At(6, 6) = 0xFFFFFF;
    f.SetDepth(9'000.0f);
    // The count says 383 pixels where the frame has 384. The vectors keep their full size.
    f.buffers.pixels = kWidth * kHeight - 1;
    const std::vector<uint32_t> before = f.frame;
    f.Pass(0.0f);
    EXPECT_EQ(f.frame, before);
}

}  // namespace

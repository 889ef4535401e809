// The 4-pixel grid that the effects read at grid steps 8 and 16: inside a
// block whose corners agree, every grid point holds the bilinear blend of the
// four corner records and depths.

#include <cmath>

#include "Config.h"
#include "TraceFixture.h"

namespace {

using tracefix::kHeight;
using tracefix::kWidth;

constexpr int32_t kEffectsGrid = 4;
constexpr int32_t kBlockX = 16, kBlockY = 16;

// Corner values: top-left, top-right, bottom-left, bottom-right. No two alike
// and no symmetry between them, so a weight given to the wrong corner moves
// the value. They stay below 2^19, where float holds every weighted sum
// exactly: the plain calculation in double below must then agree to the unit,
// ties included (several sums end in .5).
struct BlendedWord {
    int32_t word;
    double corners[4];
};
constexpr BlendedWord kBlendedWords[] = {
    {SampleU, {131072, 200003, 70001, 300000}},   {SampleV, {-65536, 12289, -40960, 99999}},
    {SampleLightR, {65536, 30001, 98304, 12345}}, {SampleLightG, {1000, 5003, 20000, 7777}},
    {SampleLightB, {70000, 70001, 3, 250000}},    {SampleMirrU, {524287, 1, 262144, 100003}},
    {SampleMirrV, {-3, -200001, 150000, 64}},     {SampleMirrLightR, {40000, 90001, 60000, 11}},
    {SampleMirrLightG, {65537, 0, 32768, 49151}}, {SampleMirrLightB, {9, 131071, 77777, 20000}},
};
// Direct and mirror depths, in quarters: exact in float as well.
constexpr double kDepthCorners[2][4] = {{12.5, 40.25, 7.75, 30.0}, {3.0, 9.5, 21.25, 1.75}};

// Along the top and the bottom edge, then down between the two.
double Bilinear(const double (&c)[4], int32_t dx, int32_t dy, int32_t size) {
    const double fx = static_cast<double>(dx) / size;
    const double fy = static_cast<double>(dy) / size;
    const double top = c[0] + (c[1] - c[0]) * fx;
    const double bottom = c[2] + (c[3] - c[2]) * fx;
    return top + (bottom - top) * fy;
}

// To the nearest integer, ties to the even one.
int32_t NearestEven(double v) {
    const double below = std::floor(v);
    const double fraction = v - below;
    if (fraction > 0.5) return static_cast<int32_t>(below) + 1;
    if (fraction < 0.5) return static_cast<int32_t>(below);
    return static_cast<int32_t>(std::fmod(below, 2.0) == 0.0 ? below : below + 1);
}

class CoarseGridFillTest : public tracefix::TraceTest {
  protected:
    static SampleRecord& Record(int32_t x, int32_t y) {
        return Buffers.SampleBuffer[static_cast<size_t>(y * kWidth + x)];
    }
    static float& Depth(int32_t x, int32_t y, int32_t which) {
        return Buffers
            .DepthBuffer[2 * static_cast<size_t>(y * kWidth + x) + static_cast<size_t>(which)];
    }

    // Every record marked unwritten, then the block at (kBlockX, kBlockY)
    // given four corners that agree on their object, mirror object and light
    // masks (a mirror that shows an object, so every word is blended).
    static void PlaceBlock(int32_t size) {
        SampleRecord unwritten;
        for (int32_t& w : unwritten.words) w = -7;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                Record(x, y) = unwritten;
                Depth(x, y, 0) = Depth(x, y, 1) = -1.0f;
            }
        }
        const int32_t cornerX[4] = {kBlockX, kBlockX + size, kBlockX, kBlockX + size};
        const int32_t cornerY[4] = {kBlockY, kBlockY, kBlockY + size, kBlockY + size};
        for (int32_t k = 0; k < 4; ++k) {
            SampleRecord& r = Record(cornerX[k], cornerY[k]);
            r.words[SampleObj] = 3;
            r.words[SampleMirrObj] = 5;
            r.words[SampleLightBits] = 0x5;
            r.words[SampleMirrLightBits] = 0x2;
            r.words[SampleLitBits] = 0x9;
            for (const BlendedWord& b : kBlendedWords)
                r.words[b.word] = static_cast<int32_t>(b.corners[k]);
            for (int32_t which = 0; which < 2; ++which)
                Depth(cornerX[k], cornerY[k], which) = static_cast<float>(kDepthCorners[which][k]);
        }
    }
};

TEST_F(CoarseGridFillTest, AgreeingBlocksBlendEveryGridPointFromTheirFourCorners) {
    PinholeLines();
    for (int32_t size : {8, 16}) {
        SCOPED_TRACE(testing::Message() << "grid step " << size);
        Config.gridsize = size;
        PlaceBlock(size);
        FillCoarseGrid(kWidth, kHeight, size);
        for (int32_t dy = 0; dy < size; dy += kEffectsGrid) {
            for (int32_t dx = 0; dx < size; dx += kEffectsGrid) {
                SCOPED_TRACE(testing::Message() << "point " << dx << ", " << dy);
                const SampleRecord& r = Record(kBlockX + dx, kBlockY + dy);
                EXPECT_EQ(r.words[SampleObj], 3);
                EXPECT_EQ(r.words[SampleMirrObj], 5);
                EXPECT_EQ(r.words[SampleLightBits], 0x5);
                EXPECT_EQ(r.words[SampleMirrLightBits], 0x2);
                EXPECT_EQ(r.words[SampleLitBits], 0x9);
                for (const BlendedWord& b : kBlendedWords) {
                    EXPECT_EQ(r.words[b.word], NearestEven(Bilinear(b.corners, dx, dy, size)))
                        << "word " << b.word;
                }
                for (int32_t which = 0; which < 2; ++which) {
                    EXPECT_FLOAT_EQ(
                        Depth(kBlockX + dx, kBlockY + dy, which),
                        static_cast<float>(Bilinear(kDepthCorners[which], dx, dy, size)))
                        << "depth " << which;
                }
            }
        }
    }
}

}  // namespace

// Light smoothing and volumetric paint on a small light buffer.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "VolumetricPaint.h"

namespace {

// With a step of 4 the light grid has 8 columns and 6 rows, at x = 0 to 28 and y = 0 to 20. The
// records between grid points exist as well, but carry no light of their own.
constexpr int32_t kW = 32, kH = 24, kStep = 4;

struct LightFixture {
    // frame is sized from pitch, which works because pitch is declared first and has its default
    // value by then. Only the first 24 line offsets are filled; the tables are longer than the
    // buffer is high.
    LightFixture() : records(kW * kH), frame(pitch * kH, 0x101010) {
        for (int32_t y = 0; y < kH; ++y) lineOffset[y] = y * kW;
        // The grid points into this fixture's own members, so a copied fixture would still work on
        // the original's records.
        grid = {records.data(), records.size(), lineOffset.data(), lineVolFlag.data()};
    }
    VolPixel& At(int32_t x, int32_t y) { return records[y * kW + x]; }
    // Only grid points are set, and only words 0 to 2; word 3 stays as it is.
    void SetGrid(int32_t v) {
        for (int32_t y = 0; y < kH; y += kStep)
            for (int32_t x = 0; x < kW; x += kStep)
                At(x, y).words[0] = At(x, y).words[1] = At(x, y).words[2] = v;
    }
    void FlagAll() {
        for (int32_t y = 0; y < kH; ++y) lineVolFlag[y] = 1;
    }
    uint32_t& Pixel(int32_t x, int32_t y) { return frame[y * pitch + x]; }

    int32_t pitch = kW + 4;
    std::vector<VolPixel> records;
    std::vector<uint32_t> frame;
    std::array<int32_t, 1'201> lineOffset{};
    std::array<int32_t, 1'280> lineVolFlag{};
    LightGrid grid;
};

TEST(LightSmoothing, AUniformFieldScalesByEightyOneSixths) {
    LightFixture f;
    f.SetGrid(10'000);
    f.FlagAll();
    SmoothLightGrid(kW, kH, kStep, kStep, f.grid);
    // Two passes of 3 x 3 sums weigh a point by 9 x 9 = 81, and 4860000 / 512 gives 9492. The
    // border points are checked too: they must reach the full 81 although some of their neighbours
    // lie outside the grid.
    const int32_t expected = 81 * 10'000 * 6 / 512;
    for (int32_t y = 0; y < kH; y += kStep)
        for (int32_t x = 0; x < kW; x += kStep)
            EXPECT_EQ(f.At(x, y).words[1], expected) << x << "," << y;
}

TEST(LightSmoothing, OneLitPointSpreadsOverFiveByFiveGridPoints) {
    LightFixture f;
    // The value is chosen so that 51200 x 6 / 512 = 600 has no remainder: the centre expects 9 x
    // 600 = 5400 and the corners of the 5 x 5 square 600.
    f.At(12, 12).words[0] = 51'200;
    f.FlagAll();
    SmoothLightGrid(kW, kH, kStep, kStep, f.grid);
    // Two box passes weigh the grid points 1 2 3 2 1 across and down.
    const int32_t weights[5] = {1, 2, 3, 2, 1};
    for (int32_t dy = -3; dy <= 2; ++dy) {  // row 3 of grid rows 0..5
        for (int32_t dx = -3; dx <= 3; ++dx) {
            // Points three steps away have to stay 0, which shows that the spread ends after two
            // grid points.
            const bool inside = dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2;
            const int32_t expected =
                inside ? weights[dx + 2] * weights[dy + 2] * 51'200 * 6 / 512 : 0;
            EXPECT_EQ(f.At(12 + kStep * dx, 12 + kStep * dy).words[0], expected) << dx << "," << dy;
        }
    }
}

TEST(LightSmoothing, UnflaggedRowsKeepTheirValuesButFeedTheirNeighbours) {
    LightFixture f;
    f.SetGrid(5'120);
    for (int32_t y = 8; y < 12; ++y) f.lineVolFlag[y] = 1;  // grid row 8 only
    // Sums beside the grid points as an earlier frame left them.
    for (int32_t y = 0; y < kH; y += kStep) f.At(1, y).words[0] = 999'999;
    SmoothLightGrid(kW, kH, kStep, kStep, f.grid);
    EXPECT_EQ(f.At(0, 0).words[0], 5'120);
    // All grid points hold 5120, so fresh sums give 81 x 60 = 4860, the same as in a fully flagged
    // field.
    EXPECT_EQ(f.At(0, 8).words[0], 81 * 5'120 * 6 / 512) << "its neighbour rows were summed now";
}

TEST(PaintVolumetric, BlocksAddTheirBilinearLightAndTheGridIsCleared) {
    LightFixture f;
    f.FlagAll();
    // A block whose bottom corners are 4 units (8.8) brighter than its top.
    f.At(8, 4).words[0] = f.At(12, 4).words[0] = 0;
    // Word 0 is red. Over a block four rows high, a rise of 4 units adds 0, 1, 2 and 3 from top to
    // bottom, and both sides are equal, so the column makes no difference.
    f.At(8, 8).words[0] = f.At(12, 8).words[0] = 4 * 256;
    f.At(8, 4).words[3] = 77;
    // The last grid row has no block below it, so it is not the top of any painted block, yet it
    // has to be cleared with the rest.
    f.At(0, 20).words[2] = 300;  // the last grid row
    PaintLightGrid(kW, kH, kStep, kStep, f.frame.data(), f.pitch, f.grid);
    for (int32_t row = 0; row < kStep; ++row) {
        EXPECT_EQ(f.Pixel(9, 4 + row), 0x101010u + (static_cast<uint32_t>(row) << 16)) << row;
    }
    EXPECT_EQ(f.Pixel(20, 10), 0x101010u) << "a dark block is skipped";
    for (int32_t y = 0; y < kH; y += kStep) {
        for (int32_t x = 0; x < kW; x += kStep) {
            EXPECT_EQ(f.At(x, y).words[0], 0);
            EXPECT_EQ(f.At(x, y).words[2], 0) << x << "," << y;
        }
    }
    EXPECT_EQ(f.At(8, 4).words[3], 77) << "word 3 belongs to others";
}

TEST(PaintVolumetric, ARowWithoutAFlaggedNeighbourIsNotPainted) {
    LightFixture f;
    f.SetGrid(1'024);
    // A block needs both its upper and its lower grid row flagged; with row 4 alone neither the
    // block above it nor the one below it is painted.
    f.lineVolFlag[4] = 1;  // row 8 below it is not flagged
    PaintLightGrid(kW, kH, kStep, kStep, f.frame.data(), f.pitch, f.grid);
    for (uint32_t p : f.frame) EXPECT_EQ(p, 0x101010u);
    // Clearing does not depend on the flags; otherwise the light of an unpainted row would carry
    // over into the next frame.
    EXPECT_EQ(f.At(4, 4).words[0], 0) << "cleared all the same";
}

TEST(PaintVolumetric, LinesOutsideTheBufferAndOddStepsAreLeftAlone) {
    LightFixture f;
    f.SetGrid(4'096);
    f.FlagAll();
    // kW * kH is one past the last record, the smallest offset that is too large; the -5 below
    // covers the other side.
    f.lineOffset[8] = kW * kH;  // one row points past the end
    f.lineOffset[12] = -5;
    SmoothLightGrid(kW, kH, kStep, kStep, f.grid);
    PaintLightGrid(kW, kH, kStep, kStep, f.frame.data(), f.pitch, f.grid);
    EXPECT_EQ(f.Pixel(2, 9), 0x101010u) << "no block between a good and a bad row";
    // The block between rows 0 and 4 has two good rows and is still painted, so a bad line does
    // not stop the whole pass.
    EXPECT_NE(f.Pixel(2, 1), 0x101010u);
    // These steps of 3 and 1 carry no expectations after them; the calls only have to return.
    SmoothLightGrid(kW, kH, 3, kStep, f.grid);
    PaintLightGrid(kW, kH, kStep, 1, f.frame.data(), f.pitch, f.grid);
}

}  // namespace

// Anti-aliasing: the object ids completed between the grid points, the
// smoothing of id edges and of the pixels render pass 2 traced.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "AntiAliasing.h"
#include "RenderBuffers.h"

namespace {

constexpr int32_t kNone = -2;

struct Samples {
    Samples(int32_t w, int32_t h, int32_t id = kNone) : width(w), height(h), records(w * h) {
        for (SampleRecord& r : records) r.words[0] = id;
    }
    int32_t& Id(int32_t x, int32_t y) { return records[y * width + x].words[0]; }
    int32_t width, height;
    std::vector<SampleRecord> records;
};

// A frame with padding beyond its width, so the pitch shows.
struct Frame {
    Frame(int32_t w, int32_t h, uint32_t fill)
        : width(w), height(h), pitch(w + 5), pixels(pitch * h, fill) {}
    uint32_t& At(int32_t x, int32_t y) { return pixels[y * pitch + x]; }
    int32_t width, height, pitch;
    std::vector<uint32_t> pixels;
};

uint32_t Mix(uint32_t centre, uint32_t neighbours[4], int cw, int vw) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        auto c = [&](uint32_t p) { return static_cast<int>((p >> shift) & 0xFF); };
        const int sum = cw * c(centre) + vw * (c(neighbours[0]) + c(neighbours[1])) +
                        c(neighbours[2]) + c(neighbours[3]);
        out |= static_cast<uint32_t>(sum / 8) << shift;
    }
    return out;
}

TEST(FillGridBlocks, AgreeingCornersFillTheBlockAndPairsFillTheirMiddles) {
    Samples s(9, 9);
    for (int y : {0, 4, 8})
        for (int x : {0, 4, 8}) s.Id(x, y) = 5;
    s.Id(4, 4) = 6;  // the centre corner splits the four blocks
    s.Id(0, 4) = 7;
    FillGridBlocks(nullptr, 0, 0, 0, 9, 9, s.records.data(), 4, 4, 9);
    // Block (0, 0): only the top pair agrees, so the top row is filled
    // through the half blocks, the rest stays untraced.
    EXPECT_EQ(s.Id(1, 0), 5);
    EXPECT_EQ(s.Id(2, 0), 5);
    EXPECT_EQ(s.Id(3, 0), 5);
    EXPECT_EQ(s.Id(0, 2), kNone);
    EXPECT_EQ(s.Id(2, 2), kNone);
    EXPECT_EQ(s.Id(1, 1), kNone);

    Samples same(9, 9);
    for (int y : {0, 4, 8})
        for (int x : {0, 4, 8}) same.Id(x, y) = 3;
    FillGridBlocks(nullptr, 0, 0, 0, 9, 9, same.records.data(), 4, 4, 9);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(same.Id(x, y), 3) << x << "," << y;
}

TEST(FillGridBlocks, DiagonalAgreementFillsTheCentre) {
    Samples s(5, 5);
    s.Id(0, 0) = s.Id(4, 0) = s.Id(4, 4) = 2;
    s.Id(0, 4) = 9;
    FillGridBlocks(nullptr, 0, 0, 0, 5, 5, s.records.data(), 4, 4, 5);
    EXPECT_EQ(s.Id(2, 0), 2);
    EXPECT_EQ(s.Id(2, 2), 2) << "top pair and the bottom-right corner agree";
    EXPECT_EQ(s.Id(0, 2), kNone);
    EXPECT_EQ(s.Id(1, 1), 2) << "the top-left half block's diagonal";
    EXPECT_EQ(s.Id(2, 1), 2) << "below the top middle";
    EXPECT_EQ(s.Id(3, 1), kNone);
}

TEST(FillGridBlocks, AnOpenLastBlockColumnIsNotFilledFromTheNextRow) {
    // 8 records a row: the block at column 4 has no right corners; the
    // record after (7, y) is (0, y + 1).
    Samples s(8, 9);
    for (int y = 0; y < 9; ++y) s.Id(0, y) = 4;
    s.Id(4, 0) = s.Id(4, 4) = s.Id(4, 8) = 4;
    FillGridBlocks(nullptr, 0, 0, 0, 8, 9, s.records.data(), 4, 4, 8);
    EXPECT_EQ(s.Id(5, 1), kNone);
    EXPECT_EQ(s.Id(1, 1), 4) << "the closed block before it fills";
}

TEST(AntiAliasIdEdges, OneIdEverywhereChangesNothing) {
    Samples s(16, 12, 4);
    Frame f(16, 12, 0);
    for (size_t i = 0; i < f.pixels.size(); ++i)
        f.pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    const std::vector<uint32_t> before = f.pixels;
    AntiAliasIdEdges(f.pixels.data(), f.pitch, 0, 0, 16, 12, s.records.data(), 4, 4, 16, 12, 0);
    EXPECT_EQ(f.pixels, before);
}

TEST(AntiAliasIdEdges, BothSidesOfAnEdgeBlendFromTheUnchangedFrame) {
    const uint32_t a = 0x102030, b = 0xF0E0D0;
    Samples s(16, 12);
    Frame f(16, 12, 0);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            s.Id(x, y) = x < 6 ? 1 : 2;
            f.At(x, y) = x < 6 ? a : b;
        }
    }
    AntiAliasIdEdges(f.pixels.data(), f.pitch, 0, 0, 16, 12, s.records.data(), 4, 4, 16, 12, 0);
    uint32_t leftN[4] = {a, a, a, b}, rightN[4] = {b, b, a, b};
    EXPECT_EQ(f.At(5, 3), Mix(a, leftN, 4, 1));
    EXPECT_EQ(f.At(6, 3), Mix(b, rightN, 4, 1)) << "its left neighbour is read as it was";
    EXPECT_EQ(f.At(4, 3), a);
    EXPECT_EQ(f.At(5, 8), a) << "rows from rows - block height on stay";
    // Row 0 reads itself as its upper neighbour.
    EXPECT_EQ(f.At(5, 0), Mix(a, leftN, 4, 1));
}

TEST(AntiAliasIdEdges, ColumnsFromTheLastBlockOnStayAndTheRightEndReadsTheCentre) {
    const uint32_t a = 0x404040, b = 0x808080;
    Samples s(16, 12, 1);
    Frame f(16, 12, a);
    for (int y = 0; y < 12; ++y) {
        s.Id(12, y) = 2;  // the first column past x1 = 16 - 4
        f.At(12, y) = b;
    }
    AntiAliasIdEdges(f.pixels.data(), f.pitch, 0, 0, 16, 12, s.records.data(), 4, 4, 16, 12, 0);
    EXPECT_EQ(f.At(11, 2), a) << "the right neighbour at x1 counts as the centre";
    EXPECT_EQ(f.At(12, 2), b);
}

// Marks as render pass 2 writes them, laid out like the frame.
struct Marks {
    Marks(int32_t pitch, int32_t rows) : pitch(pitch), words(pitch * rows, 0) {}
    void Trace(int32_t x, int32_t y, uint32_t counter) {
        words[Pass2MarkIndex(x, y, pitch)] =
            (words[Pass2MarkIndex(x, y, pitch)] & ~kPass2CounterMask) | counter;
        uint32_t& run = words[Pass2MarkIndex(x - x % kPass2RunLength, y, pitch)];
        run = (run & kPass2CounterMask) | counter << kPass2RunShift;
    }
    int32_t pitch;
    std::vector<uint32_t> words;
};

TEST(SmoothMaskedPixels, OnlyPixelsTracedInThisFrameAreSmoothed) {
    Frame f(40, 12, 0x000000);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x) f.At(x, y) = (x + y) % 2 ? 0xFFFFFF : 0x000000;
    const std::vector<uint32_t> before = f.pixels;
    Marks m(f.pitch, 12);
    m.Trace(4, 2, 7);
    m.Trace(20, 2, 6);  // an older frame's pixel in its own run
    m.Trace(21, 3, 7);  // traced now, but its run was last marked by frame 6 ...
    m.Trace(17, 3, 6);  // ... because this mark came later
    SmoothMarkedPixels(f.pixels.data(), f.pitch, 0, 0, 40, 12, 4, 4, 40, 12, m.words.data(),
                       m.words.size(), 7);
    uint32_t n[4] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    EXPECT_EQ(f.At(4, 2), Mix(0x000000, n, 2, 2));
    EXPECT_EQ(f.At(20, 2), before[2 * f.pitch + 20]);
    EXPECT_EQ(f.At(21, 3), before[3 * f.pitch + 21]);
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) changed += f.pixels[i] != before[i];
    EXPECT_EQ(changed, 1);

    // A counter of 0 marks nothing, and marks are never read past their buffer.
    SmoothMarkedPixels(f.pixels.data(), f.pitch, 0, 0, 40, 12, 4, 4, 40, 12, m.words.data(),
                       m.words.size(), 0);
    Marks few(f.pitch, 3);
    few.Trace(4, 2, 7);
    SmoothMarkedPixels(f.pixels.data(), f.pitch, 0, 0, 40, 12, 4, 4, 40, 12, few.words.data(),
                       few.words.size(), 7);
}

// Dense marks: neighbours that are smoothed themselves still count with their
// values from before the pass, pixels of the first column and row and of the
// last smoothed column read themselves where a neighbour is missing, and
// each pixel is smoothed only when both its own mark and its run's mark are
// this frame's.
TEST(SmoothMaskedPixels, EveryMarkedPixelMixesTheFrameAsItWas) {
    constexpr int32_t kW = 40, kH = 10, kBlock = 2;
    Frame f(kW, kH, 0);
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (uint32_t& p : f.pixels) p = next() | 0xFF000000u * (next() & 1);
    for (int32_t x = 0; x < kW; ++x) f.At(x, 4) = x % 2 ? 0xFFFFFFFF : 0xFF000000;
    const std::vector<uint32_t> before = f.pixels;
    Marks m(f.pitch, kH);
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            if (next() % 4 != 0) m.Trace(x, y, next() % 8 == 0 ? 6 : 7);
        }
    }
    SmoothMarkedPixels(f.pixels.data(), f.pitch, 0, 0, kW, kH, kBlock, kBlock, kW, kH,
                       m.words.data(), m.words.size(), 7);
    auto old = [&](int32_t x, int32_t y) { return before[static_cast<size_t>(y * f.pitch + x)]; };
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            const uint32_t own = m.words[Pass2MarkIndex(x, y, f.pitch)] & kPass2CounterMask;
            const uint32_t run =
                m.words[Pass2MarkIndex(x - x % kPass2RunLength, y, f.pitch)] >> kPass2RunShift;
            uint32_t expected = old(x, y);
            if (own == 7 && run == 7 && x < kW - kBlock && y < kH - kBlock) {
                uint32_t n[4] = {old(x, y > 0 ? y - 1 : y), old(x, y + 1),
                                 x > 0 ? old(x - 1, y) : old(x, y), old(x + 1, y)};
                expected = Mix(old(x, y), n, 2, 2);
            }
            ASSERT_EQ(f.At(x, y), expected) << x << ", " << y;
        }
    }
}

}  // namespace

// The frame effects of the effects script, one by one and through the
// dispatcher with the run's work buffers.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "EngineGlobals.h"
#include "FrameEffects.h"
#include "RenderBuffers.h"

namespace {

// The mask leaves 0 to 255 in an int, so two channels can be added before halving without spilling
// into a neighbouring channel.
int Channel(uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

// A frame of distinct pixels with padding beyond its width.
struct Frame {
    // The six spare pixels per row make pitch differ from width. An effect that steps by width
    // instead of pitch lands in the wrong row, and a write past the width changes a pixel that
    // whole-vector comparisons notice.
    Frame(int32_t w, int32_t h, uint32_t fill = 0)
        : width(w), height(h), pitch(w + 6), pixels(pitch * h, fill) {}
    uint32_t& At(int32_t x, int32_t y) { return pixels[y * pitch + x]; }
    PixelArea Area() { return {pixels.data(), pitch, width, height}; }
    void Pattern() {
        // Only the visible columns are written; the padding keeps its fill. The product is
        // unsigned, so it wraps modulo 2^32 instead of overflowing, and the mask clears the top
        // byte.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                At(x, y) = static_cast<uint32_t>((x * 37 + y * 101) * 2654435761u) & 0xFFFFFF;
    }
    // The declaration order matters: members are initialised in this order, and pixels takes its
    // size from pitch.
    int32_t width, height, pitch;
    std::vector<uint32_t> pixels;
};

// Work pixels are packed without padding, so an effect on a w x h area needs w * h of them.
// Frame() gives out a bare pointer and a count, so the Work object has to outlive the effect call.
struct Work {
    explicit Work(size_t n) : pixels(n, 0) {}
    WorkFrame Frame() { return {pixels.data(), pixels.size()}; }
    std::vector<uint32_t> pixels;
};

TEST(FrameEffects, OutlineColourScalesEachChannel) {
    // A factor of 256 stands for 1.0 and gives the base colour. Zero and negative factors both end
    // at black, so a negative one does not wrap to a bright colour.
    EXPECT_EQ(OutlineColour(256), 0x1F2F3Fu);
    EXPECT_EQ(OutlineColour(0), 0u);
    EXPECT_EQ(OutlineColour(-40), 0u);
    EXPECT_EQ(OutlineColour(100'000), 0xFFFFFFu) << "channels saturate, none spills into the next";
}

TEST(FrameEffects, EdgeOutlinesCountDifferingNeighboursInsideTheMargins) {
    Frame f(20, 16, 0x808080);
    // The sample records are packed 20 to a row while the frame has a pitch of 26, so the two are
    // indexed differently for the same pixel.
    std::vector<SampleRecord> samples(20 * 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 20; ++x) samples[y * 20 + x].words[0] = x < 8 ? 1 : 2;
    samples[5 * 20 + 4].words[0] = 3;  // a lone pixel: four differing neighbours
    // Pixel (7, 6) has id 1 and only its right neighbour has id 2, so the colour is added once:
    // 0x80 + 0x10, 0x20 and 0x30 give 0x90A0B0. The lone pixel at (4, 5) gets it four times: red
    // 0x80 + 0x40 = 0xC0, while green and blue pass 255 and stop there. The last row touched is 16
    // - 4 - 2 - 1 = 9.
    AddEdgeOutline(f.pixels.data(), f.pitch, 0, 0, 20, 16, samples.data(), 4, 4, 20, 16, 0x102030);
    EXPECT_EQ(f.At(7, 6), 0x90A0B0u) << "one neighbour differs";
    EXPECT_EQ(f.At(4, 5), 0xC0FFFFu) << "four times the colour; green and blue saturate";
    EXPECT_EQ(f.At(4, 4), 0x90A0B0u);
    EXPECT_EQ(f.At(7, 1), 0x808080u) << "the 2-pixel margin";
    EXPECT_EQ(f.At(7, 10), 0x808080u) << "rows from height - block - 2 on";
    // This works on the frame the additive pass left behind. White takes 255 from every channel,
    // so one differing neighbour is enough to bring (8, 6) down to 0 whatever was added before.
    SubEdgeOutline(f.pixels.data(), f.pitch, 0, 0, 20, 16, samples.data(), 4, 4, 20, 16, 0xFFFFFF);
    EXPECT_EQ(f.At(8, 6), 0u);
}

TEST(FrameEffects, SampleIdsBecomeGreys) {
    Frame f(4, 1, 0x123456);
    std::vector<SampleRecord> samples(4);
    // Id 9 gets 0x4F, the same grey that the dispatcher test below expects for id 1, so ids repeat
    // after eight. A negative id leaves the pixel as it was.
    const int32_t ids[4] = {0, 7, 9, -2};
    for (int i = 0; i < 4; ++i) samples[i].words[0] = ids[i];
    ShowSampleIds(f.Area(), samples.data());
    EXPECT_EQ(f.At(0, 0), 0x2F2F2Fu);
    EXPECT_EQ(f.At(1, 0), 0xFFFFFFu);
    EXPECT_EQ(f.At(2, 0), 0x4F4F4Fu);
    EXPECT_EQ(f.At(3, 0), 0x123456u);
}

TEST(FrameEffects, ZoomBlursSampleTheInsetCopy) {
    Frame f(64, 36);
    f.Pattern();
    const std::vector<uint32_t> before = f.pixels;
    Work work(64 * 36);
    // With z = 0 the source rectangle is the whole area, so each pixel is averaged with its own
    // copy and (a + a) / 2 gives a back. Any scaling drift or a touched padding pixel would break
    // the comparison.
    ZoomBlurAverage(f.Area(), ZoomSource(64, 36, 0), work.Frame());
    EXPECT_EQ(f.pixels, before) << "the whole area averaged with itself";
    // Insets never cross: a huge or negative z keeps a pixel of source.
    const SourceRect big = ZoomSource(64, 36, 1'000'000);
    EXPECT_LT(big.x0, big.x1);
    EXPECT_LT(big.y0, big.y1);
    // A negative z is treated as no inset. The corners are 16.16 fixed point, hence 64 << 16 for
    // the right edge.
    const SourceRect none = ZoomSource(64, 36, -50);
    EXPECT_EQ(none.x0, 0);
    EXPECT_EQ(none.x1, 64 << 16);
    // z = 160 insets 10 pixels across and 5.625 down: the corner pixel
    // averages with the copy's pixel (10, 5).
    ZoomBlurAverage(f.Area(), ZoomSource(64, 36, 160), work.Frame());
    // Reading both pixels from before is valid because the z = 0 pass changed nothing. The inset
    // fits size x z / 1024: 64 x 160 / 1024 = 10 and 36 x 160 / 1024 = 5.625, whose fraction is
    // dropped to reach row 5.
    const uint32_t a = before[0], b = before[5 * f.pitch + 10];
    for (int shift : {16, 8, 0})
        EXPECT_EQ(Channel(f.At(0, 0), shift), (Channel(a, shift) + Channel(b, shift)) / 2);

    Frame dark(8, 8, 0x101010);
    Work w2(64);
    w2.pixels.assign(64, 0);
    // Here the copy is added on top instead of averaged: 16 + 2 + 1 = 19, which is 0x13 in each
    // channel.
    ZoomBlurAdd(dark.Area(), ZoomSource(8, 8, 0), w2.Frame());
    EXPECT_EQ(dark.At(3, 3), 0x131313u) << "(16 >> 3) + (16 >> 4) added";
}

TEST(FrameEffects, GreyMosaicDimsTheRingOfEachBlock) {
    // Blocks are 4 x 4, so a 10 x 6 area holds two of them side by side; columns 8 and 9 and rows
    // 4 and 5 stay untouched. White becomes 0x7F in the inner 2 x 2 pixels and about half of that,
    // 0x3F, on the ring around them.
    Frame f(10, 6, 0xFFFFFF);
    GreyMosaic(f.pixels.data(), f.pitch, 0, 0, 10, 6);
    EXPECT_EQ(f.At(1, 1), 0x7F7F7Fu);
    EXPECT_EQ(f.At(0, 0), 0x3F3F3Fu);
    EXPECT_EQ(f.At(7, 3), 0x3F3F3Fu);
    EXPECT_EQ(f.At(8, 1), 0xFFFFFFu) << "no whole block";
    EXPECT_EQ(f.At(1, 4), 0xFFFFFFu);
}

TEST(FrameEffects, GlowAndCrossfadeWorkFromTheCopy) {
    Frame f(8, 8, 0x808080);
    Work work(64);
    // On a flat frame the nine samples are equal, so the sum is 9 x 127 = 1143, and 1143 / 8 = 142
    // = 0x8E. Dividing by 8 rather than 9 is what brightens the picture.
    GlowFrame(f.Area(), 0, work.Frame());
    EXPECT_EQ(f.At(3, 3), 0x8E8E8Eu) << "9 x t[128] = 9 x 127, / 8";
    Frame bright(8, 8, 0xF0F0F0);
    GlowFrame(bright.Area(), 64, work.Frame());
    EXPECT_EQ(bright.At(3, 3), 0xFFFFFFu);

    Frame x(8, 8);
    x.At(3, 3) = 0xFFFFFF;
    // The average leaves out the pixel itself: the white pixel has eight black neighbours and
    // turns black, while (4, 4) has one white neighbour among eight and gets 255 / 8 = 31 = 0x1F.
    BlurCrossfade(x.Area(), 255, work.Frame());
    EXPECT_EQ(x.At(3, 3), 0u) << "full crossfade: the neighbours' average";
    EXPECT_EQ(x.At(4, 4), 0x1F1F1Fu);
    Frame keep(8, 8, 0x404040);
    BlurCrossfade(keep.Area(), 0, work.Frame());
    EXPECT_EQ(keep.At(3, 3), 0x404040u);
}

TEST(FrameEffects, MotionBlendKeepsThePreviousResult) {
    Frame f(4, 4, 0xFFFFFF);
    Work history(16);
    // The history starts black, so the first blend halves white: (255 x 128) >> 8 = 127. The
    // result, not the input, is written back to the history, where pixel (1, 1) is index 1 * 4 + 1
    // = 5.
    MotionBlend(f.Area(), 128, history.Frame());
    EXPECT_EQ(f.At(1, 1), 0x7F7F7Fu);
    EXPECT_EQ(history.pixels[5], 0x7F7F7Fu);
    // Frame and history now both hold 0x7F, so blending them at equal weight has to be stable; a
    // rounding loss would darken a still picture from frame to frame.
    MotionBlend(f.Area(), 128, history.Frame());
    EXPECT_EQ(f.At(1, 1), 0x7F7F7Fu);
    Frame black(4, 4, 0);
    MotionBlend(black.Area(), 256, history.Frame());
    EXPECT_EQ(black.At(2, 2), 0x7F7F7Fu) << "f = 256 shows only the previous";
}

TEST(FrameEffects, JitterTakesNearbyPixelsOrBlack) {
    Frame f(24, 16);
    // Each pixel holds its own position plus one, so the result tells where it was fetched from.
    // The plus one keeps 0 free to mean black.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x) f.At(x, y) = static_cast<uint32_t>(y * 24 + x + 1);
    Work work(24 * 16);
    JitterFrame(f.Area(), 2, work.Frame());
    int moved = 0;
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
            const uint32_t v = f.At(x, y);
            // Black stands for a source outside the frame and has no position to decode.
            if (v == 0) continue;
            const int32_t sx = static_cast<int32_t>(v - 1) % 24,
                          sy = static_cast<int32_t>(v - 1) / 24;
            // Strength 2 gives offsets from -2 to 1: the range is twice the strength wide and
            // leaves out +2.
            EXPECT_GE(sx - x, -2);
            EXPECT_LE(sx - x, 1);
            EXPECT_GE(sy - y, -2);
            EXPECT_LE(sy - y, 1);
            moved += sx != x || sy != y;
        }
    }
    // Without this the range checks would also pass for an effect that copies the frame unchanged.
    EXPECT_GT(moved, 0);
    const std::vector<uint32_t> before = f.pixels;
    // Strength 0 has to be an exact identity, including the pixels the first pass left black.
    JitterFrame(f.Area(), 0, work.Frame());
    EXPECT_EQ(f.pixels, before);
}

TEST(FrameEffects, EffectsThatDoNotFitTheirWorkFrameDoNothing) {
    Frame f(16, 16);
    f.Pattern();
    const std::vector<uint32_t> before = f.pixels;
    // One pixel short of 256. The effects have to refuse such a buffer outright, since a partial
    // run would show up in the comparison.
    Work small(16 * 16 - 1);
    GlowFrame(f.Area(), 10, small.Frame());
    BlurCrossfade(f.Area(), 10, small.Frame());
    JitterFrame(f.Area(), 3, small.Frame());
    MotionBlend(f.Area(), 10, small.Frame());
    ZoomBlurAverage(f.Area(), ZoomSource(16, 16, 40), small.Frame());
    EXPECT_EQ(f.pixels, before);
}

// The dispatcher on a run's work buffers: the render area of a letterbox band
// inside a 64 x 48 screen.
class EffectDispatch : public ::testing::Test {
  protected:
    EffectDispatch() : screen(64 * 48, 0) {
        // The engine state is global, so it is reset before and after each test to keep settings
        // from one test out of the next.
        ResetEngineState();
        area.origin = screen.data();
        area.pitch = 64;
        area.modeWidth = 64;
        area.bandHeight = 36;
        area.screenWidth = 64;
        area.screenHeight = 48;
        area.renderWidth = 64;
        area.renderHeight = 36;
        // The band is 36 of 48 rows, which leaves six rows above and six below it: band row r is
        // screen row 6 + r, and the band covers rows 6 to 41. origin and target point into screen,
        // so that vector must not be resized.
        area.target = screen.data() + 6 * 64;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) At(x, y) = 0x8C8C8C;
    }
    ~EffectDispatch() override { ResetEngineState(); }
    uint32_t& At(int32_t x, int32_t y) { return screen[y * 64 + x]; }
    void Run(int32_t code, int32_t intensity, int32_t param) {
        ApplyFrameEffect(area, EffectEntry{code, intensity, param});
    }
    std::vector<uint32_t> screen;
    EffectArea area;
};

TEST_F(EffectDispatch, MasksAndFadesCoverTheirPartOfTheRenderArea) {
    // The calls in this test build on each other's pixels. The mask turns 0x8C into 0x80, and the
    // untouched right and bottom strips keep 0x8C.
    Run(14, 0, 0xF0);
    EXPECT_EQ(At(0, 6), 0x808080u) << "code 14 keeps the top four bits";
    EXPECT_EQ(At(61, 6 + 32), 0x808080u);
    EXPECT_EQ(At(62, 6), 0x8C8C8Cu) << "columns from W' - 2 on stay";
    EXPECT_EQ(At(0, 6 + 33), 0x8C8C8Cu) << "rows from H' - 3 on stay";
    EXPECT_EQ(At(0, 5), 0x8C8C8Cu) << "above the band";
    // This fade stops two columns earlier than the mask, so (60, 37) still shows 0x80 from the
    // call before.
    Run(2, 255, 0);
    EXPECT_EQ(At(59, 6 + 31), 0u);
    EXPECT_EQ(At(60, 6 + 31), 0x808080u);
    // The pixel was just faded to 0, so adding 16 gives exactly 0x10.
    Run(1, 16, 0);
    EXPECT_EQ(At(10, 10), 0x101010u);
    // Planted after the earlier passes, which would have changed it. The weighted sum is (64 + 2 x
    // 192 + 128) / 4 = 144 = 0x90.
    At(1, 7) = 0x40C080;
    Run(13, 0, 0xFF);
    EXPECT_EQ(At(1, 7), 0x909090u) << "(r + 2g + b) / 4 as grey";
}

TEST_F(EffectDispatch, SwitchesTurnSettingsOnAndOff) {
    Config.shadows = Config.volumetric = Config.volumirror = Config.reflection = 0;
    // The parameter is a set of bits: 5 is bits 0 and 2, and the 9 used below is bits 0 and 3.
    // Shadows is switched by both calls, so it follows bit 0; volumetric survives the second call,
    // so it follows bit 2.
    Run(11, 0, 5);
    EXPECT_EQ(Config.shadows, 1);
    EXPECT_EQ(Config.volumetric, 1);
    EXPECT_EQ(Config.volumirror, 1);
    EXPECT_EQ(Config.reflection, 0);
    // A value other than 1 shows that switching off stores 0 rather than lowering a level.
    Config.depthoffield = 3;
    Run(12, 0, 9);
    EXPECT_EQ(Config.shadows, 0);
    EXPECT_EQ(Config.depthoffield, 0);
    EXPECT_EQ(Config.volumetric, 1);
}

TEST_F(EffectDispatch, WithoutWorkBuffersTheBufferedEffectsDoNothing) {
    const std::vector<uint32_t> before = screen;
    // The fixture allocates no work buffers. The codes 0, -4 and 1000 run along to show that
    // numbers without an effect are ignored too.
    for (int32_t code : {0, 3, 5, 6, 7, 8, 9, 10, 15, 16, 17, 18, 19, -4, 1000}) Run(code, 200, 20);
    EXPECT_EQ(screen, before);
}

TEST_F(EffectDispatch, OutlinesAndBlursUseTheRunsBuffers) {
    // An assertion rather than an expectation, because the next line writes through SampleBuffer.
    ASSERT_TRUE(AllocRenderBuffers(64, 36, 64, 48));
    // The ids change between columns 29 and 30, which puts one vertical edge through the band,
    // well away from the margins.
    for (int32_t i = 0; i < 64 * 36; ++i) Buffers.SampleBuffer[i].words[0] = (i % 64) < 30 ? 1 : 2;
    Run(8, 0, 256);
    EXPECT_EQ(At(29, 6 + 10), 0x1F2F3Fu) << "cleared, then the outline colour";
    EXPECT_EQ(At(10, 6 + 10), 0u);
    EXPECT_EQ(At(62, 6 + 10), 0x8C8C8Cu) << "the last block column is not cleared";
    // The greys replace the picture first and the white edge is subtracted afterwards; in the
    // other order the greys would cover the edge.
    Run(5, 0, 0);
    EXPECT_EQ(At(10, 6 + 10), 0x4F4F4Fu) << "id 1 as grey 1";
    EXPECT_EQ(At(30, 6 + 10), 0u) << "the edge subtracted in white";
    // From here on the codes run one after another with real buffers, and only the row below the
    // band is checked, so a write past the last band row, 41, would be noticed at row 45.
    Run(3, 0, 40);
    Run(9, 0, 40);
    Run(17, 0, 3);
    Run(16, 0, 100);
    Run(10, 0, 8);
    Run(18, 0, 128);
    Run(7, 0, 0);
    Run(4, 0, 0);
    EXPECT_EQ(At(3, 45), 0x8C8C8Cu) << "below the band";
}

}  // namespace

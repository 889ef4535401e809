// The picture overlays: pictures added, blended and glowing in the middle of
// the screen, the fire over the band, and the overlay dispatcher.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DataPools.h"
#include "EngineGlobals.h"
#include "PictureDrawing.h"
#include "PictureOverlays.h"
#include "RenderBuffers.h"

namespace {

// A picture is one block: a 4-byte header with width and height, then two bytes per texel without
// row padding. The vector owns the block, so pointers from P() are valid only while it lives.
std::vector<uint8_t> MakePicture(int w, int h, uint16_t texel) {
    std::vector<uint8_t> block(4 + static_cast<size_t>(w) * h * 2);
    auto* header = reinterpret_cast<PictureHeader*>(block.data());
    header->width = static_cast<int16_t>(w);
    header->height = static_cast<int16_t>(h);
    for (int i = 0; i < w * h; ++i) PicturePixels16(header)[i] = texel;
    return block;
}
const PictureHeader* P(const std::vector<uint8_t>& b) {
    return reinterpret_cast<const PictureHeader*>(b.data());
}

struct Screen {
    // Rows are four pixels longer than the visible width. target points into pixels, so a copied
    // Screen would still draw into the original; keep it in place.
    Screen(int32_t w, int32_t h, uint32_t fill) : pixels((w + 4) * h, fill) {
        target = {pixels.data(), w + 4, w, h};
    }
    uint32_t& At(int32_t x, int32_t y) { return pixels[y * target.pitch + x]; }
    // Padding pixels are counted as well, so a result of 0 or an exact count also rules out writes
    // beyond the right edge.
    int Changed(uint32_t fill) const {
        int n = 0;
        for (uint32_t p : pixels) n += p != fill;
        return n;
    }
    std::vector<uint32_t> pixels;
    FrameTarget target;
};

TEST(PictureOverlays, AddedPicturesSaturateAndSkipTransparentTexels) {
    Screen s(20, 10, 0x202020);
    auto pic = MakePicture(4, 2, 0xFFFF);
    // Texel 1 is the second of the top row, so (9, 4) has to keep its background.
    PicturePixels16(reinterpret_cast<PictureHeader*>(pic.data()))[1] = 0;
    AddPicture(s.target, P(pic), 255);
    // Centred at (8, 4): (255 x 31) >> 5 = 247 added.
    EXPECT_EQ(s.At(8, 4), 0xFFFFFFu);
    EXPECT_EQ(s.At(9, 4), 0x202020u) << "texel 0";
    Screen t(20, 10, 0);
    AddPicture(t.target, P(pic), 128);
    // Five-bit and six-bit channels scale separately: 128 x 31 >> 5 = 124 for red and blue, 128 x
    // 63 >> 6 = 126 for green, together 0x7C7E7C. The row below the transparent texel is read
    // here, so the whole 4 x 2 picture counts: seven of its eight texels draw.
    EXPECT_EQ(t.At(8, 5), static_cast<uint32_t>((128 * 31) >> 5) * 0x010000u +
                              static_cast<uint32_t>((128 * 63) >> 6) * 0x100u +
                              static_cast<uint32_t>((128 * 31) >> 5));
    EXPECT_EQ(t.Changed(0), 7);
}

TEST(PictureOverlays, BlendingWeighsByTheTexelsBrightness) {
    Screen s(20, 10, 0x000000);
    auto red = MakePicture(2, 2, 0xF800);  // red5 31: alpha = i x 124 >> 8
    BlendPicture(s.target, P(red), 255);
    // alpha comes to 31620 >> 8 = 123, and the red channel to 248 x 123 >> 8 = 119 = 0x77 over
    // black.
    const int alpha = (255 * 124) >> 8;
    EXPECT_EQ(s.At(9, 4), static_cast<uint32_t>((0xF8 * alpha) >> 8) << 16);
    Screen w(20, 10, 0xFFFFFF);
    // Intensity 0 does not skip the picture: the old pixel is still weighed by 255 / 256, so 255 x
    // 255 >> 8 = 254.
    BlendPicture(w.target, P(red), 0);
    EXPECT_EQ(w.At(9, 4), 0xFEFEFEu) << "alpha 0 keeps 255 / 256 of the old pixel";
}

TEST(PictureOverlays, PicturesLargerThanTheScreenAreNotDrawn) {
    Screen s(8, 8, 0x111111);
    // Only the width is too large, by one pixel; the height would fit. Such a picture is dropped
    // whole instead of being clipped.
    auto wide = MakePicture(9, 2, 0xFFFF);
    AddPicture(s.target, P(wide), 255);
    BlendPicture(s.target, P(wide), 255);
    // The mask has 4096 pixels for a screen of 64, so the glow cannot be refused for lack of work
    // space here.
    std::vector<uint32_t> mask(64 * 64);
    GlowPicture(s.target, P(wide), 255, {mask.data(), mask.size()});
    EXPECT_EQ(s.Changed(0x111111), 0);
}

TEST(PictureOverlays, TheGlowStaysBesideAndRightOfThePicture) {
    Screen s(120, 40, 0);
    auto pic = MakePicture(10, 6, 0xFFFF);
    std::vector<uint32_t> mask(120 * 40);
    GlowPicture(s.target, P(pic), 255, {mask.data(), mask.size()});
    // Centred at (55, 17): nothing left of the picture or outside its rows.
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 120; ++x) {
            // The picture covers columns 55 to 64 and rows 17 to 22. To the right no limit is set,
            // because the glow may run on there.
            const bool beside = y >= 17 && y < 23 && x >= 55;
            if (!beside) {
                EXPECT_EQ(s.At(x, y), 0u) << x << "," << y;
            }
        }
    }
    EXPECT_NE(s.At(57, 19), 0u);
    EXPECT_NE(s.At(66, 19), 0u) << "the glow reaches past the right edge";
    Screen none(120, 40, 0);
    // The mask still holds the first picture's glow; at intensity 0 none of it may reach the
    // screen.
    GlowPicture(none.target, P(pic), 0, {mask.data(), mask.size()});
    EXPECT_EQ(none.Changed(0), 0) << "intensity 0";
}

TEST(PictureOverlays, FireBurnsOnlyInsideItsRectangle) {
    Screen s(40, 30, 0x102030);
    // The buffers would hold the full 40 x 30 screen, though the rectangle from row 5 to 25 needs
    // only 40 x 20 = 800 entries, packed from index 0.
    std::vector<uint32_t> heat(40 * 30), colour(40 * 30);
    FireEffect(s.pixels.data(), s.target.pitch, 0, 5, 40, 25, 255, {heat.data(), heat.size()},
               {colour.data(), colour.size()});
    for (int32_t x = 0; x < 40; ++x) {
        EXPECT_EQ(s.At(x, 4), 0x102030u);
        EXPECT_EQ(s.At(x, 25), 0x102030u);
    }
    int changed = 0;
    for (int32_t y = 5; y < 25; ++y)
        for (int32_t x = 0; x < 40; ++x) changed += s.At(x, y) != 0x102030u;
    // More than half of the 800 pixels; an exact count would tie the test to the sparks the fire
    // happens to draw.
    EXPECT_GT(changed, 400);
    // The heat is stored as the spark rule gives it, its low byte the heat.
    for (int32_t i = 0; i < 40 * 20; ++i) {
        const uint32_t v = heat[i] & 0xFF;
        // With v = 0x89 = 137, 240 x 137 = 0x8070, and its high byte gives a stored value of
        // 0x8089. The value 80 shares no bit with 0x89, so it needs the case of its own.
        EXPECT_TRUE(heat[i] == 80 || ((v & 0x89) != 0 && heat[i] == v + ((240 * v) & 0xFF00)))
            << i << ": " << heat[i];
    }
    EXPECT_EQ(FireColour(0), 0u);
    EXPECT_EQ(FireColour(255), 0xFFFFFFu);
    Screen cold(40, 30, 0x102030);
    // The heat buffer is still hot from the first call, so this shows that intensity alone decides
    // whether anything is drawn.
    FireEffect(cold.pixels.data(), cold.target.pitch, 0, 5, 40, 25, 0, {heat.data(), heat.size()},
               {colour.data(), colour.size()});
    EXPECT_EQ(cold.Changed(0x102030), 0);
}

class OverlayDispatch : public ::testing::Test {
  protected:
    OverlayDispatch() : screen(40, 30, 0x000000), picture(MakePicture(4, 4, 0x07E0)) {
        ResetEngineState();
        // Slot 9 borrows the memory of the picture vector; the destructor clears the slot before
        // it resets the engine state.
        Pools.PictureTable[9] = reinterpret_cast<PictureHeader*>(picture.data());
        area.origin = screen.pixels.data();
        // target equals origin because the band is as high as the screen here, so there is no
        // letterbox offset to add.
        area.target = screen.pixels.data();
        area.pitch = screen.target.pitch;
        area.modeWidth = 40;
        area.bandHeight = 30;
        area.screenWidth = 40;
        area.screenHeight = 30;
        area.renderWidth = 40;
        area.renderHeight = 30;
    }
    ~OverlayDispatch() override {
        Pools.PictureTable[9] = nullptr;  // not the pool's to free
        ResetEngineState();
    }
    Screen screen;
    std::vector<uint8_t> picture;
    EffectArea area;
};

TEST_F(OverlayDispatch, TheTypeChoosesTheOverlay) {
    // The fields are picture number, type and intensity. The four calls draw nothing for different
    // reasons: number 0, a type without an overlay, fire without its buffers, and a slot that the
    // fixture did not fill.
    ApplyPictureOverlay(area, {0, 7, 255});
    ApplyPictureOverlay(area, {9, 6, 255});
    ApplyPictureOverlay(area, {9, 4, 255});  // fire without work buffers
    ApplyPictureOverlay(area, {400, 7, 255});
    EXPECT_EQ(screen.Changed(0), 0);
    // Type 7 ignores the intensity: even 0 draws the 4 x 4 picture at ((40 - 4) / 2, (30 - 4) / 2)
    // = (18, 13). Green 63 widens to 63 x 4 = 252 = 0xFC.
    ApplyPictureOverlay(area, {9, 7, 0});
    EXPECT_EQ(screen.At(18, 13), 0x00FC00u) << "drawn centred as it is";
    EXPECT_EQ(screen.Changed(0), 16);
    // This draws over the result of the call before and lifts its green from 0xFC to 0xFF.
    ApplyPictureOverlay(area, {9, 3, 255});
    EXPECT_EQ(screen.At(18, 13), 0x00FF00u);

    ASSERT_TRUE(AllocRenderBuffers(40, 30, 40, 30));
    ApplyPictureOverlay(area, {9, 4, 255});
    EXPECT_GT(screen.Changed(0), 300) << "the fire over the band";
    // Types 1 and 2 are only run with buffers present; their pixels are not checked.
    ApplyPictureOverlay(area, {9, 1, 255});
    ApplyPictureOverlay(area, {9, 2, 255});
}

}  // namespace

// Pixel routines: fills, lines, blocks and picture blits at odd widths and
// clipped edges, on 32-bit and 16-bit targets, and the 15/16-bit colour
// paths.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DisplayFixture.h"
#include "DrawPrimitives.h"

namespace {

// Draws into memory the tests own and reads the pixels back straight from it. The target, its
// geometry and its clip live in one shared drawing state, so they are set before anything is
// drawn. On the 32-bit frame a border of guard values surrounds the visible pixels, which turns a
// write past a clipped edge into a failed check. Source pictures are byte blocks: a small size
// header, then the pixels.
constexpr uint32_t kGuard = 0xDEADBEEF;

// The block starts with width and height as two 16-bit values in the machine's byte order, so a 5
// × 1 picture takes 9 bytes. The pixel count is not compared with width times height; the caller
// must pass matching values.
std::vector<uint8_t> Picture8(int width, int height, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> block(4 + pixels.size());
    int16_t size[2] = {static_cast<int16_t>(width), static_cast<int16_t>(height)};
    std::memcpy(block.data(), size, 4);
    std::memcpy(block.data() + 4, pixels.data(), pixels.size());
    return block;
}

// A 32-bit frame of odd width inside a guarded canvas.
class Frame32 : public ::testing::Test {
  protected:
    static constexpr int kWidth = 13, kHeight = 7, kBorder = 3;
    static constexpr int kCanvasWidth = kWidth + 2 * kBorder;

    // The pitch is in bytes, 19 × 4 = 76, while the visible part of a row takes 52. ResetDrawing
    // runs first, so the target, geometry and clip set after it are the ones in force.
    Frame32() : canvas_(kCanvasWidth * (kHeight + 2 * kBorder), kGuard) {
        ResetDrawing();
        SetDrawBuffer(&At(0, 0));
        SetDrawGeometry(kWidth, kHeight, kCanvasWidth * 4, 32);
        SetClipRegion(0, 0, kWidth, kHeight);
        FillScreenInside(0);
    }

    // Takes frame coordinates: (0, 0) is canvas element 3 × 19 + 3 = 60. Nothing is range-checked,
    // so x and y may reach into the border but not beyond it.
    uint32_t& At(int x, int y) { return canvas_[(y + kBorder) * kCanvasWidth + x + kBorder]; }

    // Goes through At instead of FillScreen, which also paints the pitch beyond the frame and
    // would overwrite guard values.
    void FillScreenInside(uint32_t colour) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) At(x, y) = colour;
        }
    }

    // Walks in canvas coordinates, border included. After a FillScreen this no longer holds,
    // because that call paints past the frame's right edge.
    bool GuardIntact() const {
        int rows = kHeight + 2 * kBorder;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < kCanvasWidth; ++x) {
                bool inside =
                    x >= kBorder && x < kBorder + kWidth && y >= kBorder && y < kBorder + kHeight;
                if (!inside && canvas_[y * kCanvasWidth + x] != kGuard) return false;
            }
        }
        return true;
    }

    int Count(uint32_t colour) {
        int n = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) n += At(x, y) == colour;
        }
        return n;
    }

    std::vector<uint32_t> canvas_;
};

TEST(ColourPaths, FifteenAndSixteenBit) {
    // White stays 0xFFFF here instead of becoming 0x7FFF, while Pair565To555 below does turn it
    // into 0x7FFF.
    EXPECT_EQ(MapColor565(0xFFFF, 15), 0xFFFF);
    EXPECT_EQ(MapColor565(0x0000, 15), 0x0000);
    EXPECT_EQ(MapColor565(0x0020, 15), 0x0001);  // 0 after mapping becomes 1
    EXPECT_EQ(MapColor565(0xF800, 15), 0x7C00);
    EXPECT_EQ(MapColor565(0xF800, 16), 0xF800);
    EXPECT_EQ(Rgb565ToXrgb(0xFFFF), 0x00FFFFFFu);
    EXPECT_EQ(Rgb565ToXrgb(0xF800), 0x00FF0000u);
    EXPECT_EQ(Rgb565ToXrgb(0x07E0), 0x0000FF00u);
    EXPECT_EQ(XrgbToRgb565(0x00FF0000), 0xF800);
    // Two pixels travel in one word and each half is converted on its own; no bit shifted out of
    // the upper pixel may land in the lower one.
    EXPECT_EQ(Pair565To555(0xF800FFFFu), 0x7C007FFFu);
}

TEST(SixteenBitTarget, FillAndConvertPages) {
    ResetDrawing();
    std::vector<uint16_t> page(4 * 2 + 1, 0xBEEF);
    SetDrawBuffer(page.data());
    SetDrawGeometry(4, 2, 8, 16);
    SetClipRegion(0, 0, 4, 2);
    FillScreen(0x1234);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(page[i], 0x1234);
    EXPECT_EQ(page[8], 0xBEEF);

    page[0] = 0xFFFF;
    page[1] = 0xF800;
    std::vector<uint16_t> out(8, 0);
    CopyPage565To555(out.data(), 2);
    EXPECT_EQ(out[0], 0x7FFF);
    EXPECT_EQ(out[1], 0x7C00);
    std::vector<uint16_t> untouched(8, 7);
    CopyPage565To555(untouched.data(), 0);
    EXPECT_EQ(untouched[0], 7);

    // PutPixel maps colours on a 15-bit screen; outside the target nothing.
    Drawing().screenPixelFormat = 15;
    PutPixel(1, 1, 0xF800);
    EXPECT_EQ(page[5], 0x7C00);
    PutPixel(-1, 0, 0);
    PutPixel(4, 0, 0);
    EXPECT_EQ(page[8], 0xBEEF);
}

TEST_F(Frame32, PixelsOutsideTheFrameAreIgnored) {
    PutPixel(-1, 0, 0x111111);
    PutPixel(kWidth, 3, 0x111111);
    PutPixel(2, kHeight, 0x111111);
    EXPECT_TRUE(GuardIntact());
    PutPixel(2, 3, 0x00ABCDEF);
    EXPECT_EQ(At(2, 3), 0x00ABCDEFu);
    EXPECT_EQ(GetPixel(2, 3), 0x00ABCDEFu);
    // The cell left of the frame holds the guard value, so 0 shows that it was not read.
    EXPECT_EQ(GetPixel(-1, 3), 0u);
}

TEST_F(Frame32, FillScreenCoversThePitch) {
    FillScreen(0x00445566);
    EXPECT_EQ(Count(0x00445566), kWidth * kHeight);
    // The pitch runs into the canvas border: those bytes belong to the page.
    EXPECT_EQ(canvas_[kBorder * kCanvasWidth + kBorder + kWidth], 0x00445566u);
}

TEST_F(Frame32, LinesAndRectanglesStayInsideTheClip) {
    DrawLine(-5, 2, 40, 2, 0x1);  // horizontal: both ends included, clipped
    EXPECT_EQ(Count(0x1), kWidth);
    DrawLine(4, -10, 4, 100, 0x2);  // vertical, clipped
    EXPECT_EQ(Count(0x2), kHeight);
    FillScreenInside(0);
    // A vertical line leaves out its end row, unlike the horizontal one above, which includes both
    // ends.
    DrawLine(3, 1, 3, 4, 0x3);  // rows 1 to 3
    EXPECT_EQ(Count(0x3), 3);
    EXPECT_EQ(At(3, 4), 0u);
    DrawLine(-20, -20, 40, 40, 0x4);  // diagonal through the clip
    EXPECT_EQ(At(0, 0), 0x4u);
    EXPECT_EQ(At(6, 6), 0x4u);
    FillRect(-3, -3, 20, 20, 0x5);
    EXPECT_TRUE(GuardIntact());
    FillScreenInside(0);
    DrawRect(1, 1, 5, 4, 0x6);
    EXPECT_EQ(At(1, 1), 0x6u);
    EXPECT_EQ(At(5, 4), 0x6u);
    EXPECT_EQ(At(3, 2), 0u);
    // The frame's corners are less than 7 pixels from (6, 3), so at radius 10 the outline lies
    // wholly outside it and the guard is what counts.
    DrawCircle(6, 3, 10, 0x7);
    FillCircle(0, 0, 30, 0x8);
    EXPECT_TRUE(GuardIntact());
}

TEST_F(Frame32, XorModeDrawnTwiceRestores) {
    FillScreen(0x00123456);
    Drawing().pixelMode = 3;
    DrawLine(0, 3, kWidth - 1, 3, 0x00FFFFFF);
    EXPECT_EQ(At(5, 3), 0x00EDCBA9u);
    DrawLine(0, 3, kWidth - 1, 3, 0x00FFFFFF);
    EXPECT_EQ(Count(0x00123456), kWidth * kHeight);
    Drawing().pixelMode = 0;
}

TEST_F(Frame32, TransparentBlitsAtOddWidthsAndClippedEdges) {
    // 5 × 3 picture: a 0 in the middle is transparent.
    std::vector<uint16_t> px(15, 0xF800);
    // Index 7 is column 2 of row 1, so clipping two columns on the left leaves the hole as the
    // first visible pixel of that row.
    px[7] = 0;
    auto pic = Picture565(5, 3, px);
    struct Place {
        int x, y, visible;
    };
    const Place places[] = {
        {4, 2, 14},            // wholly inside: 15 pixels, one transparent
        {-2, 0, 8},            // off the left edge: 3 columns remain, hole included
        {kWidth - 3, 5, 5},    // off the right and bottom edges: 3 × 2, hole included
        {-5, 0, 0},            // wholly outside
        {kWidth, kHeight, 0},  // wholly outside
    };
    for (const Place& p : places) {
        FillScreenInside(0);
        int drawn = BlitTransparent(pic.data(), p.x, p.y);
        EXPECT_EQ(Count(0x00FF0000), p.visible) << p.x << "," << p.y;
        EXPECT_EQ(drawn, p.visible > 0 ? 1 : 0);
        EXPECT_TRUE(GuardIntact());
    }
    // Three columns left over from clipping are drawn above, but a picture that is itself 3 wide
    // is not, even wholly inside the frame.
    auto narrow = Picture565(3, 2, std::vector<uint16_t>(6, 0xFFFF));
    EXPECT_EQ(BlitTransparent(narrow.data(), 0, 0), 0);
    EXPECT_EQ(Count(0x00FFFFFF), 0);
}

TEST_F(Frame32, MirroredAndWindowedBlits) {
    // One row 1 2 3 4 5 (as blue levels) mirrored horizontally.
    auto pic = Picture565(5, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    PictureWindow all{0, 0, 5, 2};
    BlitTransparentMirrorH(pic.data(), all, 0, 0);
    EXPECT_EQ(At(0, 0), Rgb565ToXrgb(5));
    EXPECT_EQ(At(4, 0), Rgb565ToXrgb(1));
    BlitTransparentMirrorV(pic.data(), all, 0, 2);
    EXPECT_EQ(At(0, 2), Rgb565ToXrgb(6));
    BlitTransparentMirrorHV(pic.data(), all, 0, 4);
    EXPECT_EQ(At(0, 4), Rgb565ToXrgb(10));
    // A window reaching past the picture is cut to it.
    PictureWindow part{3, 1, 10, 10};
    FillScreenInside(0);
    // From column 3 of row 1 just the values 9 and 10 remain; they land at the given position, not
    // at their offset in the picture.
    BlitTransparentWindow(pic.data(), part, 6, 0);
    EXPECT_EQ(At(6, 0), Rgb565ToXrgb(9));
    EXPECT_EQ(At(7, 0), Rgb565ToXrgb(10));
    EXPECT_EQ(Count(0), kWidth * kHeight - 2);
    EXPECT_TRUE(GuardIntact());
}

TEST_F(Frame32, EightBitBlitsLookUpTheirColours) {
    uint16_t table[256] = {};
    table[1] = 0x001F;
    table[2] = 0xFFFF;
    auto pic = Picture8(5, 1, {1, 0, 2, 2, 1});
    Blit8(pic.data(), table, kWidth - 4, 0);  // one column cut off
    EXPECT_EQ(At(kWidth - 4, 0), 0x000000FFu);
    EXPECT_EQ(At(kWidth - 3, 0), 0u);
    EXPECT_EQ(At(kWidth - 1, 0), 0x00FFFFFFu);
    Blit8Scaled(pic.data(), table, 0, 3, 10, 2);
    EXPECT_EQ(At(0, 3), 0x000000FFu);
    EXPECT_EQ(At(1, 4), 0x000000FFu);
    EXPECT_TRUE(GuardIntact());
}

TEST_F(Frame32, ScaledBlitDoublesAndClips) {
    auto pic = Picture565(4, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF, 1, 2, 3, 4});
    BlitScaledTransparent(pic.data(), 0, 0, 8, 4);
    EXPECT_EQ(At(0, 0), 0x00FF0000u);
    EXPECT_EQ(At(1, 1), 0x00FF0000u);
    EXPECT_EQ(At(2, 0), 0x0000FF00u);
    EXPECT_EQ(At(7, 1), 0x00FFFFFFu);
    EXPECT_EQ(At(0, 2), Rgb565ToXrgb(1));
    FillScreenInside(0);
    // Starting 7 columns left of the frame, the visible part begins inside the stretched picture,
    // and just 2 of its 40 rows fit.
    BlitScaledTransparent(pic.data(), -7, 5, 40, 40);
    EXPECT_TRUE(GuardIntact());
}

TEST_F(Frame32, SavedBlockRestoresTheBackground) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) At(x, y) = static_cast<uint32_t>(y * 100 + x);
    }
    std::vector<uint32_t> before(canvas_);
    std::vector<uint8_t> block(BlockBytes(6, 3));
    SaveRect(block.data(), 8, 5, 6, 3);  // clipped to 5 × 2
    int16_t size[2];
    // The header holds the clipped size, 13 - 8 = 5 by 7 - 5 = 2, which lets PutBlock restore the
    // block without being told a size.
    std::memcpy(size, block.data(), 4);
    EXPECT_EQ(size[0], 5);
    EXPECT_EQ(size[1], 2);
    FillRect(0, 0, kWidth, kHeight, 0);
    PutBlock(block.data(), 8, 5);
    EXPECT_EQ(At(8, 5), 508u);
    EXPECT_EQ(At(12, 6), 612u);
    EXPECT_EQ(At(7, 5), 0u);
    PutBlockAt(block.data(), kWidth - 2, kHeight - 1);  // cut at the frame
    EXPECT_TRUE(GuardIntact());
}

TEST_F(Frame32, FadeEndsAtThePicture) {
    auto pic = Picture565(2, 1, {0xFFFF, 0x8410});
    FadeInPicture(pic.data(), 0, 0, 1);
    EXPECT_EQ(At(0, 0), 0x00FFFFFFu);
    FadeOutPicture(pic.data(), 0, 0, 1);
    EXPECT_EQ(At(0, 0), 0u);
    EXPECT_EQ(At(1, 0), 0u);
    EXPECT_TRUE(GuardIntact());
}

TEST_F(Frame32, FillRowsStepsDownPerBand) {
    // The fixture's 7 rows are too few to reach a second band, so a 32-row page replaces the
    // canvas as the target.
    ResetDrawing();
    std::vector<uint32_t> page(2 * 32, 0);
    SetDrawBuffer(page.data());
    SetDrawGeometry(2, 32, 8, 32);
    FillRows(100);
    EXPECT_EQ(page[0], 100u);
    EXPECT_EQ(page[2 * 16], 99u);
}

}  // namespace

// What the run loop draws over a rendered frame: pool pictures, the banner,
// the frame-rate display, brightness, pixel doubling and the motion blur.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Config.h"
#include "DataPools.h"
#include "EngineTestSupport.h"
#include "FrameRateDisplay.h"
#include "FrameStages.h"
#include "MotionBlur.h"
#include "PictureDrawing.h"
#include "PixelPasses.h"
#include "RenderBuffers.h"

namespace {

using enginetest::DigitPixel;
using enginetest::MakePicture;

// A frame with a wider pitch than its screen, so row addressing shows.
struct TestFrame {
    TestFrame(int32_t width, int32_t height, uint32_t fill = 0)
        : pixels(static_cast<size_t>((width + 8) * height), fill) {
        // target points into pixels, so the vector must keep its storage for as long as target is
        // used; a copied TestFrame would still draw into the original's pixels.
        target = {pixels.data(), width + 8, width, height};
    }
    // There is no bounds check. An x from screenWidth up to pitch - 1 reads the padding of that
    // row, which the blur test relies on.
    uint32_t& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * target.pitch + x)]; }
    // Pixels outside the screen (the pitch's padding) that hold something.
    int Spilled(uint32_t fill = 0) const {
        int count = 0;
        // Overruns on the left show up here too: writing x = -1 on row y lands in the last padding
        // column of row y - 1. Writes before the first row or past the last one are outside this
        // count.
        for (int32_t y = 0; y < target.screenHeight; ++y)
            for (int32_t x = target.screenWidth; x < target.pitch; ++x)
                count += pixels[static_cast<size_t>(y * target.pitch + x)] != fill;
        return count;
    }
    std::vector<uint32_t> pixels;
    FrameTarget target;
};

// The picture is a view into the block, not a copy, so the block has to outlive the pointer.
const PictureHeader* AsPicture(const std::vector<uint8_t>& block) {
    return reinterpret_cast<const PictureHeader*>(block.data());
}

// Channels are shifted up and the low bits stay 0, so full white becomes F8 FC F8 rather than FF
// FF FF, and a blue of 1 becomes 8.
TEST(PictureDrawing, TexelsExpandToEightBitChannels) {
    EXPECT_EQ(ExpandTexel(0xFFFF), 0xF8FCF8u);
    EXPECT_EQ(ExpandTexel(0xF800), 0xF80000u);
    EXPECT_EQ(ExpandTexel(0x07E0), 0x00FC00u);
    EXPECT_EQ(ExpandTexel(0x0001), 0x000008u);
}

TEST(PictureDrawing, TexelZeroIsTransparentAndPicturesClipToTheScreen) {
    TestFrame frame(20, 10, 0x123456);
    auto block = MakePicture(4, 3, 0xF800);
    PicturePixels16(reinterpret_cast<PictureHeader*>(block.data()))[5] = 0;  // (1, 1)
    DrawPictureAt(frame.target, AsPicture(block), 2, 1);
    // The 4 x 3 picture at (2, 1) covers columns 2-5 and rows 1-3. Its cleared texel (1, 1)
    // therefore falls on (3, 2), and (6, 1) is the first column past it.
    EXPECT_EQ(frame.At(2, 1), 0xF80000u);
    EXPECT_EQ(frame.At(5, 3), 0xF80000u);
    EXPECT_EQ(frame.At(3, 2), 0x123456u) << "texel 0 keeps the frame";
    EXPECT_EQ(frame.At(6, 1), 0x123456u);

    // Partly outside on every side: only the visible part is drawn.
    const std::pair<int32_t, int32_t> corners[] = {{-2, -1}, {18, 8}, {-3, 8}, {19, -2}};
    for (auto [x, y] : corners) DrawPictureAt(frame.target, AsPicture(block), x, y);
    // With the picture at (-2, -1), this pixel shows texel (2, 1): clipping has to skip source
    // texels as well as shorten the drawn area.
    EXPECT_EQ(frame.At(0, 0), 0xF80000u);
    EXPECT_EQ(frame.At(18, 8), 0xF80000u);
    EXPECT_EQ(frame.Spilled(0x123456), 0);

    // Larger than the screen: not drawn at all.
    TestFrame small(3, 3, 7);
    // 4 x 3 on a 3 x 3 screen: one column too many is enough to drop the whole picture, although
    // the height fits.
    DrawPictureAt(small.target, AsPicture(block), 0, 0);
    DrawPictureCentred(small.target, AsPicture(block));
    EXPECT_EQ(small.At(0, 0), 7u);
    EXPECT_EQ(small.Spilled(7), 0);
}

TEST(PictureDrawing, CentredAndWipedPictures) {
    TestFrame frame(20, 10);
    const auto block = MakePicture(6, 4, 0x001F);
    // The 2 limits the columns drawn from the left. The position still comes from the full width
    // of 6; centring a two-column strip would start at column 9 instead of 7.
    DrawPictureWipe(frame.target, AsPicture(block), 2);
    // Centred at ((20 - 6) / 2, (10 - 4) / 2) = (7, 3), only two columns.
    EXPECT_EQ(frame.At(7, 3), 0xF8u);
    EXPECT_EQ(frame.At(8, 6), 0xF8u);
    EXPECT_EQ(frame.At(9, 3), 0u);
    EXPECT_EQ(frame.At(6, 3), 0u);
    DrawPictureCentred(frame.target, AsPicture(block));
    EXPECT_EQ(frame.At(12, 6), 0xF8u);
    EXPECT_EQ(frame.At(13, 6), 0u);
}

class Banners : public enginetest::EngineTest {
  protected:
    // The pool file has to exist before it is opened, and opened before its pictures load. The 26
    // is 4 spare, 10 digits, 6 banners and 6 frame-rate banners. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override {
        enginetest::WritePool("data/gfx.dat", enginetest::GfxPoolPictures());
        ASSERT_EQ(OpenGfxPool(), 1);
        ASSERT_EQ(LoadPoolPictures(Pools.GfxPoolFile, Pools.GfxPoolCount, Pools.PictureTable), 26);
    }
};

TEST_F(Banners, TheFrameDriversBannerIsTheGfxPictureAtTheOrigin) {
    Startup.ScreenWidth = 320;
    Startup.ScreenHeight = 240;
    std::vector<uint32_t> frame(320 * 240);
    DrawBanner(frame.data(), 320, 16);
    EXPECT_EQ(frame[0], enginetest::kBannerPixel);
    // Banners are 96 x 12, so (95, 11) is the last pixel covered and row 12 is the first one left
    // black.
    EXPECT_EQ(frame[11 * 320 + 95], enginetest::kBannerPixel);
    EXPECT_EQ(frame[12 * 320], 0u);
    DrawBanner(frame.data(), 320, 600);  // no such slot
}

TEST(FrameRate, BannerPictureAndRowFollowTheModeWidth) {
    const struct {
        int32_t width, picture, y;
    } cases[] = {{320, 20, 212},  {512, 21, 338},  {640, 22, 422},  {800, 23, 527},
                 {1024, 24, 674}, {1280, 25, 899}, {1600, 20, 1184}};
    // The height passed stays 1200 while the expected rows change, so for the known widths the row
    // depends on the width. Width 1600 falls back to picture 20 at 1184, which is 1200 - 16.
    for (const auto& c : cases) {
        const FrameRateBanner banner = FrameRateBannerFor(c.width, 1200);
        EXPECT_EQ(banner.picture, c.picture) << c.width;
        EXPECT_EQ(banner.y, c.y) << c.width;
    }
}

TEST(FrameRate, RatesAreFramesPerSecondTimes100) {
    // The two functions take different units. The average's time is in tenths of a millisecond:
    // 100 frames * 1,000,000 / 25,000 = 4,000. The current rate takes whole milliseconds plus
    // hundredths: 10,000,000 / 1,250 = 8,000.
    EXPECT_EQ(AverageRateHundredths(100, 25'000), 4'000);  // 2.5 s for 100 frames: 40.00
    EXPECT_EQ(AverageRateHundredths(3, 1'000), 3'000);
    EXPECT_EQ(AverageRateHundredths(0, 1'000), 0);
    EXPECT_EQ(AverageRateHundredths(10, 0), 0) << "no time measured: nothing to divide by";
    EXPECT_EQ(CurrentRateHundredths(12, 50), 8'000);  // 12.50 ms: 80.00
    EXPECT_EQ(CurrentRateHundredths(0, 1), 10'000'000);
    EXPECT_EQ(CurrentRateHundredths(0, 0), 0);
}

TEST_F(Banners, FrameRateDigitsStandWhereTheBannerExpectsThem) {
    TestFrame frame(640, 480);
    // Average 40.00 (100 frames in 2.5 s), current 80.00 (12.50 ms).
    DrawFrameRate(frame.target, 640, 100, 25'000, 12, 50);
    EXPECT_EQ(frame.At(0, 422), enginetest::kRateBannerPixel);
    const struct {
        int32_t x, digit;
    } shown[] = {{142, 0}, {134, 0}, {122, 0}, {114, 4}, {61, 0}, {53, 0}, {41, 0}, {33, 8}};
    // Digits are listed from the right, two decimals first. They are 8 wide, so x + 3 samples
    // inside one, and the 12-pixel step from 134 to 122 leaves 4 columns between decimals and
    // whole part.
    for (const auto& s : shown) EXPECT_EQ(frame.At(s.x + 3, 428), DigitPixel(s.digit)) << s.x;
    // No hundreds digit below 100 frames per second.
    EXPECT_EQ(frame.At(106 + 3, 428), enginetest::kRateBannerPixel);
    EXPECT_EQ(frame.At(25 + 3, 428), enginetest::kRateBannerPixel);

    TestFrame fast(640, 480);
    // 3 frames in 1 ms give 300,000 hundredths, which is held at 99,999, so a 9 stands in the
    // hundreds place. The zero current time gives rate 0, and the banner shows through where its
    // digits would be.
    DrawFrameRate(fast.target, 640, 3, 10, 0, 0);  // 3,000.00 average; no current rate
    EXPECT_EQ(fast.At(106 + 3, 428), DigitPixel(9)) << "capped at five digits: 999.99";
    EXPECT_EQ(fast.At(61 + 3, 428), enginetest::kRateBannerPixel);
}

TEST(PixelPasses, FadesClampEveryChannelInsideTheRectangle) {
    TestFrame frame(8, 4, 0x10F0FF);
    // The right and bottom bounds are inclusive: 1, 1, 2, 2 covers four pixels. Adding 20 (0x14)
    // turns 0x10 into 0x24, while 0xF0 and 0xFF stop at 0xFF.
    FadeBrighten(frame.target, 1, 1, 2, 2, 20);
    EXPECT_EQ(frame.At(1, 1), 0x24FFFFu);
    EXPECT_EQ(frame.At(2, 2), 0x24FFFFu);
    EXPECT_EQ(frame.At(3, 2), 0x10F0FFu);
    FadeDarken(frame.target, 0, 0, 0, 0, 0x20);
    EXPECT_EQ(frame.At(0, 0), 0x00D0DFu);
    // Bounds past the screen (the run loop's whole-screen call) stay inside it.
    FadeBrighten(frame.target, -5, -5, 8, 4, 1);
    EXPECT_EQ(frame.At(7, 3), 0x11F1FFu);
    EXPECT_EQ(frame.Spilled(0x10F0FF), 0);

    // Each channel on its own, whatever the others do; the top byte stays.
    TestFrame mixed(3, 1, 0xAB00FF80);
    FadeBrighten(mixed.target, 0, 0, 0, 0, 0x80);
    EXPECT_EQ(mixed.At(0, 0), 0xAB80FFFFu);
    FadeDarken(mixed.target, 1, 0, 1, 0, 0x81);
    EXPECT_EQ(mixed.At(1, 0), 0xAB007E00u);
    // An amount above 255 has to clear the channels. Cut to a byte, 300 would be 44 and leave 0xD3
    // of the 0xFF.
    FadeDarken(mixed.target, 2, 0, 2, 0, 300);
    EXPECT_EQ(mixed.At(2, 0), 0xAB000000u);
}

TEST(PixelPasses, HalfFrameIsDoubledTwoByTwo) {
    TestFrame frame(8, 6);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) frame.At(x, y) = static_cast<uint32_t>(10 * y + x + 1);
    std::vector<uint32_t> half(12);
    // The doubled picture overwrites the area it is made from, so the half frame is first packed
    // into its own buffer without pitch gaps; half[5] is then (1, 1), value 10 + 1 + 1.
    CopyFrameArea(frame.pixels.data(), frame.target.pitch, 4, 3, half.data());
    EXPECT_EQ(half[5], 12u);
    DoublePixels(frame.pixels.data(), frame.target.pitch, half.data(), 4, 3);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(frame.At(x, y), static_cast<uint32_t>(10 * (y / 2) + x / 2 + 1)) << x << y;
    EXPECT_EQ(frame.Spilled(), 0);
}

class MotionBlurTest : public ::testing::Test {
  protected:
    // AllocRenderBuffers gets the number of blur frames through Config.motionblur, so that is set
    // after the reset and before the allocation. The buffers are 4 x 2.
    void Allocate(int32_t frames) {
        ResetEngineState();
        Config.motionblur = frames;
        ASSERT_TRUE(AllocRenderBuffers(4, 2, 4, 2));
    }
    ~MotionBlurTest() override { ResetEngineState(); }
};

TEST_F(MotionBlurTest, ShowsTheAverageOfTheLastFramesFadingInFromBlack) {
    Allocate(4);
    TestFrame frame(4, 2);
    int32_t counter = 0;
    const uint32_t colours[] = {0x804020, 0x804020, 0x804020, 0x804020, 0x000000, 0xFFFFFF};
    // The sums cover four frames and start black: 0x80 / 4 = 0x20 in the first. In the last, red
    // is (0x80 + 0x80 + 0 + 0xFF) / 4 = 511 / 4, rounded down to 127 (0x7F).
    const uint32_t shown[] = {0x201008, 0x402010, 0x603018, 0x804020, 0x603018, 0x7F5F4F};
    for (size_t f = 0; f < std::size(colours); ++f) {
        // The blur writes its average back into the frame, so the frame is filled anew before the
        // next call; otherwise averages would be averaged again.
        std::fill(frame.pixels.begin(), frame.pixels.end(), colours[f]);
        ApplyMotionBlur(frame.pixels.data(), frame.target.pitch, 4, 2, Buffers, counter);
        EXPECT_EQ(frame.At(3, 1), shown[f]) << "frame " << f;
        EXPECT_EQ(frame.At(4, 1), colours[f]) << "the padding is not blurred";
    }
    // The counter goes up by one per call and does not wrap at the ring's length of 4.
    EXPECT_EQ(counter, 6);
}

TEST_F(MotionBlurTest, OffAllocatesNoRingAndChangesNothing) {
    Allocate(0);
    EXPECT_EQ(Buffers.BlurFrames, nullptr);
    EXPECT_EQ(Buffers.BlurSums[0], nullptr);
    TestFrame frame(4, 2, 0xABCDEF);
    int32_t counter = 0;
    ApplyMotionBlur(frame.pixels.data(), frame.target.pitch, 4, 2, Buffers, counter);
    EXPECT_EQ(frame.At(0, 0), 0xABCDEFu);
    EXPECT_EQ(counter, 0);
}

TEST_F(MotionBlurTest, StaysInsideTheBuffersItWasGiven) {
    Allocate(2);
    TestFrame frame(16, 8, 0x10);
    int32_t counter = 0;
    // The call asks for 16 x 8 while the buffers hold 4 x 2. Inside them the first of two frames
    // shows 0x10 / 2 = 0x08; column 4 and row 2 lie just outside.
    ApplyMotionBlur(frame.pixels.data(), frame.target.pitch, 16, 8, Buffers, counter);
    EXPECT_EQ(frame.At(0, 0), 0x08u);
    EXPECT_EQ(frame.At(4, 0), 0x10u) << "columns past the buffers' width are left alone";
    EXPECT_EQ(frame.At(0, 2), 0x10u);
}

}  // namespace

/*
 * Pins the tables that turn a startup setting into a screen mode, and a mode into frame size,
 * letterbox band and render geometry. The startup setting and the mode are numbered differently,
 * so a value of one must not be used as the other: setting 2 is mode 4. Numbers outside the tables
 * fall back to 320 by 240.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ScreenModes.h"

namespace {

TEST(ScreenModes, StartupTableMapsScrmodeToModeAndSize) {
    struct Case {
        int32_t scrmode;
        int32_t mode;
        ScreenSize size;
        bool known;
    };
    // Settings 4 and 5 share mode 5. An unknown setting is handed back unchanged as the mode, with
    // known false to tell it from a real one.
    const std::vector<Case> cases = {
        {0, 1, {512, 384}, true},      {1, 2, {640, 480}, true},    {2, 4, {1024, 768}, true},
        {3, 3, {800, 600}, true},      {4, 5, {1280, 1024}, true},  {5, 5, {1280, 1024}, true},
        {6, 6, {1600, 1200}, true},    {-1, -1, {320, 240}, false}, {7, 7, {320, 240}, false},
        {-16, -16, {320, 240}, false},
    };
    for (const auto& c : cases) {
        StartupMode m = MapScreenMode(c.scrmode);
        EXPECT_EQ(m.screenMode, c.mode) << c.scrmode;
        EXPECT_EQ(m.size, c.size) << c.scrmode;
        EXPECT_EQ(m.known, c.known) << c.scrmode;
    }
}

TEST(ScreenModes, RunLoopSizeAndLetterboxBand) {
    struct Case {
        int32_t mode;
        ScreenSize size;
        int32_t band;
    };
    // The band is three quarters of the height, as 480 gives 360, except at 600, where it is 448
    // and not 450. Without the letterbox the band is the full height.
    const std::vector<Case> cases = {
        {0, {320, 240}, 180},   {1, {512, 384}, 288},  {2, {640, 480}, 360},
        {3, {800, 600}, 448},   {4, {1024, 768}, 576}, {5, {1280, 1024}, 768},
        {6, {1600, 1200}, 900}, {-1, {320, 240}, 180}, {9, {320, 240}, 180},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModeFrameSize(c.mode), c.size) << c.mode;
        EXPECT_EQ(BandHeightFor(c.size.height, true), c.band) << c.mode;
        EXPECT_EQ(BandHeightFor(c.size.height, false), c.size.height) << c.mode;
    }
}

TEST(ScreenModes, GeometryOfLetterboxAndHalfSize) {
    FrameGeometry band = ComputeFrameGeometry(2, 1, 0);
    EXPECT_EQ(band.renderWidth, 640);
    EXPECT_EQ(band.renderHeight, 360);
    // The band is centred: (480 - 360) / 2 = 60 lines lie above it, while the screen height stays
    // 480.
    EXPECT_EQ(band.bandTop, 60);
    EXPECT_EQ(band.screenHeight, 480);

    // Half size halves both sides of the render area, 640 by 480 to 320 by 240.
    FrameGeometry half = ComputeFrameGeometry(2, 0, 1);
    EXPECT_EQ(half.renderWidth, 320);
    EXPECT_EQ(half.renderHeight, 240);
    EXPECT_EQ(half.bandTop, 0);

    FrameGeometry unknown = ComputeFrameGeometry(-1, 0, 0);
    EXPECT_EQ(unknown.screenWidth, 320);
    EXPECT_EQ(unknown.screenHeight, 240);
}

TEST(ScreenModes, FlagsMarkExactSixteenBitModes) {
    const std::vector<DisplayModeEntry> modes = {
        {640, 480, 16}, {640, 480, 32}, {800, 600, 32}, {1600, 1200, 16}, {1024, 700, 16}};
    auto flags = ScreenModeFlagsFor(modes);
    // Flags are indexed by mode, so 640 by 480 sets entry 2 and 1600 by 1200 entry 6. 800 by 600
    // is listed only at 32 bits, and 1024 by 700 misses mode 4's height of 768.
    EXPECT_EQ(flags, (std::array<int32_t, 7>{0, 0, 1, 0, 0, 0, 1}));
}

}  // namespace

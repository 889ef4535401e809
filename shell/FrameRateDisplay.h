#pragma once
// The frame-rate banner at the bottom of every frame: the banner picture for
// the mode width, the average rate of the run so far and the rate of the
// current frame, each as frames per second with two decimals drawn with the
// digit pictures of the gfx pool.

#include <cstdint>

#include "FrameDriver.h"

struct FrameRateBanner {
    int32_t picture = 0;
    int32_t y = 0;
};
// 320 -> 20 at 212, 512 -> 21 at 338, 640 -> 22 at 422, 800 -> 23 at 527,
// 1024 -> 24 at 674, 1280 -> 25 at 899; any other width 20 at screenHeight - 16.
FrameRateBanner FrameRateBannerFor(int32_t modeWidth, int32_t screenHeight);

// Frames per second x 100, truncated: over `frames` frames that took
// `totalTenths` units of 0.1 ms, and of one frame of ms + hundredths / 100
// milliseconds. 0 when no time was measured.
int32_t AverageRateHundredths(int32_t frames, uint64_t totalTenths);
int32_t CurrentRateHundredths(uint32_t ms, uint32_t hundredths);

// Draws the banner and both rates (a rate of 0 is left out).
void DrawFrameRate(const FrameTarget& screen, int32_t modeWidth, int32_t frames,
                   uint64_t totalTenths, uint32_t ms, uint32_t hundredths);

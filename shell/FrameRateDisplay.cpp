/*
 * Draws the frame-rate banner and writes two rates over it, the run's average and the current
 * frame's. Both are computed as integers in hundredths of a frame per second, so the digits can be
 * peeled off by division with no floating point. The banner's y also places the digits.
 */
#include "FrameRateDisplay.h"

#include <algorithm>

#include "DataPools.h"
#include "PictureDrawing.h"

namespace {

struct BannerRow {
    int32_t width;
    FrameRateBanner banner;
};
constexpr BannerRow kBanners[] = {
    {320, {20, 212}}, {512, {21, 338}},  {640, {22, 422}},
    {800, {23, 527}}, {1024, {24, 674}}, {1280, {25, 899}},
};

// Digit columns from the last digit (hundredths) on; the fourth digit shows
// from 1,000 on, the fifth above 9,999.
struct DigitColumns {
    int32_t x[5];
};
constexpr DigitColumns kAverageColumns{{142, 134, 122, 114, 106}};
constexpr DigitColumns kCurrentColumns{{61, 53, 41, 33, 25}};

// Limits the 64-bit quotient before narrowing, so a tiny measured time cannot turn into a negative
// rate.
int32_t ClampRate(uint64_t rate) {
    return static_cast<int32_t>(std::min<uint64_t>(rate, INT32_MAX));
}

void DrawRate(const FrameTarget& screen, int32_t rate, const DigitColumns& columns, int32_t y) {
    if (rate <= 0) return;
    // Five digits are all the banner has room for.
    rate = std::min(rate, 99'999);
    // At least three digits are drawn, so a rate of 5 reads 0.05. A rate of 5994 draws 4, 9, 9, 5
    // at columns x[0] to x[3], right to left.
    const int digits = rate > 9'999 ? 5 : rate >= 1'000 ? 4 : 3;
    for (int d = 0; d < digits; ++d) {
        DrawPictureAt(screen, GfxPicture(kDigitPicture0 + rate % 10), columns.x[d], y);
        rate /= 10;
    }
}

}  // namespace

FrameRateBanner FrameRateBannerFor(int32_t modeWidth, int32_t screenHeight) {
    for (const BannerRow& row : kBanners) {
        if (row.width == modeWidth) return row.banner;
    }
    return {kFrameRateBanner320, screenHeight - 16};
}

int32_t AverageRateHundredths(int32_t frames, uint64_t totalTenths) {
    if (frames <= 0 || totalTenths == 0) return 0;
    // 1000 / (total * 0.1 / frames) * 100, in exact integers.
    return ClampRate(uint64_t{1'000'000} * static_cast<uint64_t>(frames) / totalTenths);
}

int32_t CurrentRateHundredths(uint32_t ms, uint32_t hundredths) {
    // 16 ms and 67 hundredths give 1667, and 10,000,000 / 1667 truncates to 5998, or 59.98.
    const uint64_t time = uint64_t{ms} * 100 + hundredths;
    return time == 0 ? 0 : ClampRate(uint64_t{10'000'000} / time);
}

void DrawFrameRate(const FrameTarget& screen, int32_t modeWidth, int32_t frames,
                   uint64_t totalTenths, uint32_t ms, uint32_t hundredths) {
    const FrameRateBanner banner = FrameRateBannerFor(modeWidth, screen.screenHeight);
    DrawPictureAt(screen, GfxPicture(banner.picture), 0, banner.y);
    DrawRate(screen, AverageRateHundredths(frames, totalTenths), kAverageColumns, banner.y);
    DrawRate(screen, CurrentRateHundredths(ms, hundredths), kCurrentColumns, banner.y);
}

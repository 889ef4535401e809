/*
 * Averages the last n frames at a cost per pixel that does not grow with n: the channels of the
 * ring frame being replaced leave the running sums, the fresh ones enter, and the scaled sums
 * overwrite the pixel. Ring and sums must start at zero together and change only in step, and the
 * caller must pass the same counter each time.
 */
#include "MotionBlur.h"

#include <algorithm>
#include <cstdint>

void ApplyMotionBlur(uint32_t* area, int32_t pitch, int32_t width, int32_t rows,
                     RenderBuffers& buffers, int32_t& counter) {
    const int32_t n = buffers.blurFrameCount;
    if (n <= 0 || !area || !buffers.BlurFrames) return;
    // The buffers are addressed by width: never run past what was allocated.
    width = std::min(width, buffers.width);
    rows = std::min(rows, buffers.height);
    // This slot holds the oldest frame: with n = 4, frame 6 replaces frame 2.
    uint32_t* ring = buffers.BlurFrames[counter % n].get();
    int32_t* sumRed = buffers.BlurSums[0].get();
    int32_t* sumGreen = buffers.BlurSums[1].get();
    int32_t* sumBlue = buffers.BlurSums[2].get();
    // This is 1 / n in 16.16, truncated: for n = 3 it is 21845, so a full sum of 765 shows as 254.
    const int32_t f = 65536 / n;
    for (int32_t y = 0; y < rows; ++y) {
        uint32_t* row = area + static_cast<ptrdiff_t>(y) * pitch;
        const ptrdiff_t base = static_cast<ptrdiff_t>(y) * buffers.width;
        for (int32_t x = 0; x < width; ++x) {
            const ptrdiff_t i = base + x;
            const uint32_t fresh = row[x];
            const uint32_t old = ring[i];
            ring[i] = fresh;
            sumRed[i] += static_cast<int32_t>((fresh >> 16) & 0xFF) -
                         static_cast<int32_t>((old >> 16) & 0xFF);
            sumGreen[i] +=
                static_cast<int32_t>((fresh >> 8) & 0xFF) - static_cast<int32_t>((old >> 8) & 0xFF);
            sumBlue[i] += static_cast<int32_t>(fresh & 0xFF) - static_cast<int32_t>(old & 0xFF);
            row[x] = (static_cast<uint32_t>(sumRed[i] * f) & 0xFF0000) |
                     (static_cast<uint32_t>((sumGreen[i] * f) >> 8) & 0xFF00) |
                     (static_cast<uint32_t>((sumBlue[i] * f) >> 16) & 0xFF);
        }
    }
    // Past the int32 range the count goes on with the same ring slot.
    counter = counter < INT32_MAX ? counter + 1 : counter % n + 1;
}

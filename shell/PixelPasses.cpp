/*
 * Changes or copies whole areas of the 32-bit frame. Both fades run through one loop, Fade, which
 * clamps the rectangle and applies a per-pixel operation; a negative amount turns one fade into
 * the other. CopyFrameArea and DoublePixels can work as a pair, the first packing a small picture
 * out of the frame and the second writing it back at twice the size. Those two do not clip, so the
 * caller must pass areas that lie inside its buffers.
 */
#include "PixelPasses.h"

#include <algorithm>
#include <cstring>

namespace {

struct ClampedRect {
    int32_t x0, y0, x1, y1;
    bool empty;
};

ClampedRect Clamp(const FrameTarget& screen, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    ClampedRect r{std::max(x0, 0), std::max(y0, 0), std::min(x1, screen.screenWidth - 1),
                  std::min(y1, screen.screenHeight - 1), false};
    // The bounds are inclusive, so x1 == x0 is one column and not an empty rectangle.
    r.empty = !screen.pixels || r.x1 < r.x0 || r.y1 < r.y0;
    return r;
}

// The three colour channels of a pixel moved by k (0..255) with
// saturation, two channels at a time in 16-bit lanes; the top byte stays.
inline uint32_t BrightenPixel(uint32_t p, uint32_t k) {
    uint32_t rb = (p & 0x00FF00FFu) + (k << 16 | k);
    uint32_t carry = rb & 0x01000100u;
    // A carry of 0x100 minus its own shifted copy, 1, is 0xFF and fills the lane. 0xF0 + 0x20 =
    // 0x110 thus ends as 0xFF.
    rb = (rb | (carry - (carry >> 8))) & 0x00FF00FFu;
    uint32_t g = (p & 0x0000FF00u) + (k << 8);
    carry = g & 0x00010000u;
    g = (g | (carry - (carry >> 8))) & 0x0000FF00u;
    return (p & 0xFF000000u) | rb | g;
}

inline uint32_t DarkenPixel(uint32_t p, uint32_t k) {
    // A guard bit above each lane shows whether the lane went below 0.
    uint32_t rb = ((p & 0x00FF00FFu) | 0x01000100u) - (k << 16 | k);
    uint32_t kept = rb & 0x01000100u;
    // A guard bit that survived becomes the mask 0xFF, a lost one becomes 0. 0x50 - 0x20 keeps its
    // guard and gives 0x30; 0x10 - 0x20 uses it up and gives 0.
    rb &= (kept - (kept >> 8)) & 0x00FF00FFu;
    uint32_t g = ((p & 0x0000FF00u) | 0x00010000u) - (k << 8);
    kept = g & 0x00010000u;
    g &= (kept - (kept >> 8)) & 0x0000FF00u;
    return (p & 0xFF000000u) | rb | g;
}

template <typename PixelOp>
void Fade(const FrameTarget& screen, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
          uint32_t amount, PixelOp op) {
    const ClampedRect r = Clamp(screen, x0, y0, x1, y1);
    if (r.empty || amount == 0) return;
    for (int32_t y = r.y0; y <= r.y1; ++y) {
        uint32_t* row = screen.pixels + static_cast<ptrdiff_t>(y) * screen.pitch;
        for (int32_t x = r.x0; x <= r.x1; ++x) row[x] = op(row[x], amount);
    }
}

// Moving a channel by 255 or more always reaches the limit.
uint32_t FadeAmount(int32_t amount) {
    return static_cast<uint32_t>(std::clamp(amount, 0, 255));
}

}  // namespace

void FadeBrighten(const FrameTarget& screen, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                  int32_t amount) {
    if (amount < 0) return FadeDarken(screen, x0, y0, x1, y1, -amount);
    Fade(screen, x0, y0, x1, y1, FadeAmount(amount), BrightenPixel);
}

void FadeDarken(const FrameTarget& screen, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                int32_t amount) {
    if (amount < 0) return FadeBrighten(screen, x0, y0, x1, y1, -amount);
    Fade(screen, x0, y0, x1, y1, FadeAmount(amount), DarkenPixel);
}

void CopyFrameArea(const uint32_t* source, int32_t pitch, int32_t width, int32_t height,
                   uint32_t* packed) {
    if (!source || !packed || width <= 0) return;
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(packed + static_cast<ptrdiff_t>(y) * width,
                    source + static_cast<ptrdiff_t>(y) * pitch, static_cast<size_t>(width) * 4);
    }
}

void DoublePixels(uint32_t* destination, int32_t pitch, const uint32_t* source, int32_t width,
                  int32_t height) {
    if (!destination || !source) return;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* in = source + static_cast<ptrdiff_t>(y) * width;
        // The destination needs 2 * height rows of at least 2 * width pixels, and must not overlap
        // the source, whose later rows would be overwritten before they are read.
        uint32_t* top = destination + static_cast<ptrdiff_t>(2 * y) * pitch;
        uint32_t* bottom = top + pitch;
        for (int32_t x = 0; x < width; ++x) {
            top[2 * x] = top[2 * x + 1] = in[x];
            bottom[2 * x] = bottom[2 * x + 1] = in[x];
        }
    }
}

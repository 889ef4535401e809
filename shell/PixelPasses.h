#pragma once
// Whole-area pixel passes of the run loop on the 32-bit frame: brightness
// fades and the 2 x 2 pixel doubling of a half-size frame. Rectangles have
// inclusive bounds and are clamped to the screen.

#include <cstdint>

#include "FrameDriver.h"

// Adds / subtracts `amount` in every channel, clamped to 0..255.
void FadeBrighten(const FrameTarget& screen, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                  int32_t amount);
void FadeDarken(const FrameTarget& screen, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                int32_t amount);

// Copies width x height pixels from a frame area (row step = pitch) into a
// packed buffer of width x height.
void CopyFrameArea(const uint32_t* source, int32_t pitch, int32_t width, int32_t height,
                   uint32_t* packed);
// Every source pixel (packed rows of `width`) becomes a 2 x 2 block at the
// destination (row step = pitch).
void DoublePixels(uint32_t* destination, int32_t pitch, const uint32_t* source, int32_t width,
                  int32_t height);

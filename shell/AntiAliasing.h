#pragma once
// Anti-aliasing of the finished frame. With `alias` 7 the object ids of the
// sample buffer are completed between the grid points of render pass 1
// (FillGridBlocks) and every pixel on an id edge is smoothed with its four
// neighbours (AntiAliasIdEdges); with `alias` 6 only the pixels that render
// pass 2 traced in this frame are smoothed (SmoothMaskedPixels). The three
// stages are declared in FrameStages.h.
//
// Smoothing reads the neighbours as they were before the pass, so the
// result does not depend on the order the pixels are visited in.

#include <cstddef>
#include <cstdint>

#include "FrameStages.h"

// The marks of render pass 2 are the fourth effect frame, one word per pixel
// of the render area at word y x pitch + x (pitch: the frame's row step in
// pixels). A pixel traced in a frame holds that frame's pass-2 counter in its
// low 15 bits; the first word of each run of 16 pixels (columns 0, 16, 32,
// ...) holds it in bits 15 and up when the run has traced pixels.
constexpr int32_t kPass2RunLength = 16;
constexpr uint32_t kPass2CounterMask = 0x7FFF;
constexpr int kPass2RunShift = 15;
constexpr size_t Pass2MarkIndex(int32_t x, int32_t y, int32_t pitch) {
    return static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x);
}

// SmoothMaskedPixels on a given mark buffer of `markCapacity` words and a
// pass-2 counter (1..32,767; 0 marks nothing). Rows whose marks would lie
// past the buffer are left alone.
void SmoothMarkedPixels(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1, int32_t blockWidth, int32_t blockHeight, int32_t width,
                        int32_t height, const uint32_t* marks, size_t markCapacity,
                        int32_t counter);

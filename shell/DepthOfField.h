#pragma once
// Depth of field: the frame is blurred block by block by how far the block's
// depth lies from the focus. Each pass first expands the frame into the
// depth-of-field buffer (DofExpandFrame), then blurs every block from that
// copy (DepthOfField); both stages are declared in FrameStages.h and work on
// the work buffers (DofBuffer, DepthBuffer, RecipTable).
//
// The expanded pixel is two words of 12.4 fixed point: red and blue share
// word 0 ((pixel & 0xFF00FF) x 16 + 0x80008), green is word 1
// (((pixel >> 4) & 0xFF0) | 8); the blur sums eight neighbours in these
// words at once and divides through the reciprocal table.

#include <cstddef>
#include <cstdint>

#include "FrameStages.h"

// Word 0 and word 1 of an expanded pixel.
constexpr uint32_t DofRedBlue(uint32_t pixel) {
    return (pixel & 0xFF00FFu) * 16u + 0x80008u;
}
constexpr uint32_t DofGreen(uint32_t pixel) {
    return ((pixel >> 4) & 0xFF0u) | 8u;
}

// The buffers one pass works with; the depth and depth-of-field buffers are
// addressed by pixel y x width + x of the render area.
struct DofBuffers {
    uint32_t* dof = nullptr;         // 2 words per pixel
    const float* depth = nullptr;    // 2 floats per pixel, the first used
    const int32_t* recip = nullptr;  // 16,384 entries
    size_t pixels = 0;               // pixels each buffer holds
};

// Expands rows 0 .. height - blockHeight - 1 and columns 0 .. width -
// blockWidth - 1 of the frame.
void ExpandFrameInto(const uint32_t* frame, int32_t pitch, int32_t width, int32_t height,
                     int32_t blockWidth, int32_t blockHeight, const DofBuffers& buffers);
// Blurs every block of the expanded area whose distance B from the focus
// (averaged over its four corners' squared hit distances) lies between
// nearLimit and farLimit, with weight trunc(B x 65536 / viewRange2).
void BlurByDepth(uint32_t* frame, int32_t pitch, int32_t width, int32_t height, int32_t blockWidth,
                 int32_t blockHeight, float focus, float nearLimit, float farLimit,
                 float viewRange2, const DofBuffers& buffers);

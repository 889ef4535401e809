#pragma once
// Whole-space filters of the procedural 3-D spaces: clearing, the two
// saturating value curves and the two upward-drifting blurs. A space is
// 32 x 32 x 32 unsigned 16-bit values, cell (x, y, z) at x + 32 y + 1024 z,
// y being the height axis.

#include <cstdint>

constexpr int32_t SpaceSide = 32;
constexpr int32_t SpaceCells = SpaceSide * SpaceSide * SpaceSide;
constexpr int32_t SpaceBytes = SpaceCells * 2;

// The value curves store 16383 for anything above this (the limit itself stays).
constexpr uint32_t SpaceValueLimit = 16384;

constexpr int32_t SpaceCell(int32_t x, int32_t y, int32_t z) {
    return x + SpaceSide * y + SpaceSide * SpaceSide * z;
}

void SpaceClear(uint16_t* space);
// v = (v * v) >> 4, saturating.
void SpaceSquare(uint16_t* space);
// v = 4 v, saturating.
void SpaceScale4(uint16_t* space);
// In place, slice y = 31 down to 0: each cell from itself (twice), three
// cells of the slice below in x, two below in z and the one above; sums under
// the threshold give 0, others (sum - threshold) >> 3. Neighbours wrap.
void SpaceBlur(uint16_t* space, int32_t threshold);
// The same walk over slices last down to first, with the x neighbours taken
// from the cell's own slice.
void SpaceBlurSlices(uint16_t* space, int32_t threshold, int32_t first, int32_t last);

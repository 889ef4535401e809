/*
 * Filters a space in place, without a second buffer. The value curves treat each cell on its own,
 * while the two blurs walk height slices from high y to low and mix a cell with neighbours whose
 * weights add up to 8. The threshold is subtracted before the division by 8, so a positive one
 * makes material fade from pass to pass.
 */
#include "ProceduralFilter.h"

#include <algorithm>
#include <cstring>

namespace {

// Works as a bit mask because the side is a power of two: (0 - 1) & 31 is 31 and (31 + 1) & 31 is
// 0.
constexpr int32_t kWrap = SpaceSide - 1;

uint16_t Saturate(uint32_t v) {
    return static_cast<uint16_t>(v > SpaceValueLimit ? SpaceValueLimit - 1 : v);
}

// A negative threshold counts as 0. The largest sum, 8 x 65535 = 524280, shifts back to 65535.
uint16_t Threshold(uint32_t sum, int32_t threshold) {
    if (threshold < 0) threshold = 0;
    const auto t = static_cast<uint32_t>(threshold);
    // The weights add up to 8, so the result fits 16 bits again.
    return sum < t ? 0 : static_cast<uint16_t>((sum - t) >> 3);
}

uint16_t* Row(uint16_t* space, int32_t y, int32_t z) {
    return space + SpaceCell(0, y, z);
}

}  // namespace

void SpaceClear(uint16_t* space) {
    std::memset(space, 0, SpaceBytes);
}

void SpaceSquare(uint16_t* space) {
    for (int32_t i = 0; i < SpaceCells; ++i) {
        // Widened first, since 65535 squared still fits 32 unsigned bits. Values below 16 shrink
        // (8 gives 4), 16 stays 16, larger ones grow.
        const uint32_t v = space[i];
        space[i] = Saturate((v * v) >> 4);
    }
}

void SpaceScale4(uint16_t* space) {
    for (int32_t i = 0; i < SpaceCells; ++i) space[i] = Saturate(uint32_t{space[i]} * 4);
}

// Both blurs run in place on purpose: slice y - 1 is still unprocessed when
// slice y is computed, which is what makes the material drift upwards.
void SpaceBlur(uint16_t* space, int32_t threshold) {
    // The wrap makes the ends differ: slice 31 reads slice 0 before its update, slice 0 reads
    // slice 31 after it.
    for (int32_t y = kWrap; y >= 0; --y) {
        const int32_t below = (y - 1) & kWrap, above = (y + 1) & kWrap;
        for (int32_t z = 0; z < SpaceSide; ++z) {
            uint16_t* cell = Row(space, y, z);
            const uint16_t* under = Row(space, below, z);
            const uint16_t* underBack = Row(space, below, (z - 1) & kWrap);
            const uint16_t* underFront = Row(space, below, (z + 1) & kWrap);
            const uint16_t* over = Row(space, above, z);
            for (int32_t x = 0; x < SpaceSide; ++x) {
                const int32_t left = (x - 1) & kWrap, right = (x + 1) & kWrap;
                const uint32_t sum = 2u * cell[x] + under[left] + under[x] + under[right] +
                                     underBack[x] + underFront[x] + over[x];
                cell[x] = Threshold(sum, threshold);
            }
        }
    }
}

void SpaceBlurSlices(uint16_t* space, int32_t threshold, int32_t first, int32_t last) {
    // Clamping limits the slices written; neighbours outside the range are still read. An empty
    // range changes nothing.
    first = std::max(first, 0);
    last = std::min(last, kWrap);
    for (int32_t y = last; y >= first; --y) {
        const int32_t below = (y - 1) & kWrap, above = (y + 1) & kWrap;
        for (int32_t z = 0; z < SpaceSide; ++z) {
            uint16_t* cell = Row(space, y, z);
            const uint16_t* under = Row(space, below, z);
            const uint16_t* underBack = Row(space, below, (z - 1) & kWrap);
            const uint16_t* underFront = Row(space, below, (z + 1) & kWrap);
            const uint16_t* over = Row(space, above, z);
            // The left neighbour is already blurred, the right one not yet
            // (except for x = 31, whose right neighbour x = 0 is done).
            for (int32_t x = 0; x < SpaceSide; ++x) {
                const int32_t left = (x - 1) & kWrap, right = (x + 1) & kWrap;
                const uint32_t sum = cell[left] + 2u * cell[x] + cell[right] + under[x] + over[x] +
                                     underBack[x] + underFront[x];
                cell[x] = Threshold(sum, threshold);
            }
        }
    }
}

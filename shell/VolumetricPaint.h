#pragma once
// Light smoothing and volumetric paint: object glow and volumetric light are
// computed only at the grid points of the frame (every s columns and t rows)
// into the light buffer (VolPixelBuffer: words 0-2 red, green, blue of a
// grid point). LightSmoothing blurs the grid values with two 3 x 3 box passes
// over neighbouring grid points, keeping the first pass's sums in packed rows
// of its own; PaintVolumetric adds the light to the frame, bilinear inside
// each grid block, and clears the grid points and the records after them
// for the next frame. The two stages are declared in FrameStages.h.
//
// Records are addressed by the line start offsets plus the column; a line
// whose offset would reach past the buffer is left alone.

#include <cstddef>
#include <cstdint>

#include "FrameStages.h"

// The light buffer and its lines as one pass sees them.
struct LightGrid {
    VolPixel* records = nullptr;
    size_t capacity = 0;                  // records in the buffer
    const int32_t* lineOffset = nullptr;  // per frame line, in records
    int32_t* lineVolFlag = nullptr;       // per frame line; 0 = no light
};

// Both box passes, on the flagged grid rows. Pass 1 also runs on the
// unflagged neighbour rows of flagged rows, so pass 2 never works from sums
// of an earlier frame.
// s and t must be powers of two of at least 2; otherwise nothing happens.
void SmoothLightGrid(int32_t width, int32_t height, int32_t s, int32_t t, const LightGrid& grid);
// Paints every block between two flagged grid rows whose corners hold light
// (a value of at least 1), then clears every grid row.
void PaintLightGrid(int32_t width, int32_t height, int32_t s, int32_t t, uint32_t* frame,
                    int32_t pitch, const LightGrid& grid);

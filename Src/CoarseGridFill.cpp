// The 4-pixel grid of the effects at grid steps 8 and 16. From the depth of
// field on, the effects read ray directions, depths and sample records every
// 4 pixels, but the render passes leave them only where they traced: the
// grid points of pass 1 and what pass 2 traced or interpolated inside blocks
// whose corners disagree. The rest is filled here, exactly for the ray
// directions and by interpolation between agreeing corners for the records.

#include <algorithm>

#include "Config.h"
#include "FrameValues.h"
#include "SampleTrace.h"
#include "raymath.h"
#include "rayrender.h"

namespace {

constexpr int32_t kEffectsGrid = 4;

struct Corner {
    const SampleRecord* rec;
    int32_t pixel;
};

Corner CornerAt(int32_t x, int32_t y) {
    const int32_t p = SamplePixelIndex(x, y);
    return {p >= 0 ? &Buffers.SampleBuffer[p] : nullptr, p};
}

float Depth(int32_t pixel, int32_t which) {
    return Buffers.DepthBuffer[2 * static_cast<size_t>(pixel) + static_cast<size_t>(which)];
}

// The records pass 2 filled the block from: equal object, mirror object and
// light masks at all four corners.
bool CornersAgree(const Corner (&c)[4]) {
    for (const Corner& k : c) {
        if (!k.rec) return false;
    }
    for (int32_t w = SampleObj; w <= SampleMirrLightBits; ++w) {
        const int32_t v = c[0].rec->words[w];
        for (int32_t k = 1; k < 4; ++k) {
            if (c[k].rec->words[w] != v) return false;
        }
    }
    return true;
}

// Bilinear weights of a point (dx, dy) inside a block of `size`.
struct Weights {
    float tl, tr, bl, br;
};

Weights WeightsAt(int32_t dx, int32_t dy, int32_t size) {
    const float fx = static_cast<float>(dx) / static_cast<float>(size);
    const float fy = static_cast<float>(dy) / static_cast<float>(size);
    return {(1.0f - fx) * (1.0f - fy), fx * (1.0f - fy), (1.0f - fx) * fy, fx * fy};
}

int32_t Blend(const Corner (&c)[4], const Weights& w, int32_t word) {
    const float v = w.tl * static_cast<float>(c[0].rec->words[word]) +
                    w.tr * static_cast<float>(c[1].rec->words[word]) +
                    w.bl * static_cast<float>(c[2].rec->words[word]) +
                    w.br * static_cast<float>(c[3].rec->words[word]);
    return RoundToInt(v);
}

float BlendDepth(const Corner (&c)[4], const Weights& w, int32_t which) {
    return w.tl * Depth(c[0].pixel, which) + w.tr * Depth(c[1].pixel, which) +
           w.bl * Depth(c[2].pixel, which) + w.br * Depth(c[3].pixel, which);
}

// One effects-grid point inside an agreeing block: what the block fill drew
// there, as a record.
void FillPoint(const Corner (&c)[4], int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t size) {
    const int32_t p = SamplePixelIndex(x, y);
    if (p < 0) return;
    SampleRecord& r = Buffers.SampleBuffer[p];
    const int32_t* from = c[0].rec->words;
    const Weights w = WeightsAt(dx, dy, size);
    for (int32_t k = SampleObj; k <= SampleMirrLightBits; ++k) r.words[k] = from[k];
    r.words[SampleLitBits] = from[SampleLitBits];
    Buffers.DepthBuffer[2 * static_cast<size_t>(p)] = BlendDepth(c, w, 0);
    if (from[SampleObj] < 0) return;
    for (int32_t k : {SampleU, SampleV, SampleLightR, SampleLightG, SampleLightB})
        r.words[k] = Blend(c, w, k);
    if (from[SampleMirrObj] == SampleNone) return;
    Buffers.DepthBuffer[2 * static_cast<size_t>(p) + 1] = BlendDepth(c, w, 1);
    if (from[SampleMirrObj] < 0) return;
    for (int32_t k :
         {SampleMirrU, SampleMirrV, SampleMirrLightR, SampleMirrLightG, SampleMirrLightB})
        r.words[k] = Blend(c, w, k);
}

// A point the passes never reached (the strips right of and below the last
// block): what the nearest grid point up and left of it holds.
void CopyPoint(const Corner& from, int32_t x, int32_t y) {
    const int32_t p = SamplePixelIndex(x, y);
    if (p < 0 || !from.rec) return;
    Buffers.SampleBuffer[p] = *from.rec;
    Buffers.DepthBuffer[2 * static_cast<size_t>(p)] = Depth(from.pixel, 0);
    Buffers.DepthBuffer[2 * static_cast<size_t>(p) + 1] = Depth(from.pixel, 1);
}

// The effects-grid points of the block at (x, y), its top-left corner
// excluded, and its right and bottom edges left to the neighbours.
template <typename Fill>
void ForBlockPoints(int32_t x, int32_t y, int32_t size, int32_t width, int32_t height,
                    Fill&& fill) {
    for (int32_t dy = 0; dy < size && y + dy < height; dy += kEffectsGrid) {
        for (int32_t dx = 0; dx < size && x + dx < width; dx += kEffectsGrid) {
            if (dx != 0 || dy != 0) fill(x + dx, y + dy, dx, dy);
        }
    }
}

// A block of `size` whose corners are current records. Agreeing corners
// mean pass 2 drew the block (or sub-block) by interpolation: so are its
// records. Otherwise pass 2 left current records at the inner points, and
// traced every pixel of the sub-blocks that still disagree.
// Without pass 2 (the grid alone) nothing inside a disagreeing block is
// current: its points take the nearest corner.
void FillBlock(int32_t x, int32_t y, int32_t size, int32_t width, int32_t height, bool pass2) {
    const Corner c[4] = {CornerAt(x, y), CornerAt(x + size, y), CornerAt(x, y + size),
                         CornerAt(x + size, y + size)};
    if (x + size >= width || y + size >= height) {
        ForBlockPoints(x, y, size, width, height,
                       [&](int32_t px, int32_t py, int32_t, int32_t) { CopyPoint(c[0], px, py); });
        return;
    }
    if (CornersAgree(c)) {
        ForBlockPoints(x, y, size, width, height,
                       [&](int32_t px, int32_t py, int32_t dx, int32_t dy) {
                           FillPoint(c, px, py, dx, dy, size);
                       });
        return;
    }
    const int32_t half = size / 2;
    if (!pass2) {
        ForBlockPoints(x, y, size, width, height,
                       [&](int32_t px, int32_t py, int32_t dx, int32_t dy) {
                           CopyPoint(c[(dx < half ? 0 : 1) + (dy < half ? 0 : 2)], px, py);
                       });
        return;
    }
    if (half <= kEffectsGrid) return;
    for (int32_t sy = 0; sy < size; sy += half) {
        for (int32_t sx = 0; sx < size; sx += half)
            FillBlock(x + sx, y + sy, half, width, height, true);
    }
}

void FillRayDirections(int32_t width, int32_t height, int32_t step) {
    const int32_t mask = step - 1;
    for (int32_t y = 0; y < height; y += kEffectsGrid) {
        for (int32_t x = 0; x < width; x += kEffectsGrid) {
            if ((x & mask) == 0 && (y & mask) == 0) continue;  // pass 1 stored it
            const size_t entry = RayDirGridIndex(x, y, width);
            if (entry >= Buffers.rayDirEntries) continue;
            SetPixelRayVector(y, FrameVars.ColumnRamp[static_cast<size_t>(x)]);
            RayDirEntry& e = Buffers.RayDirGrid[entry];
            e.x = RayVars.RayVector[0] * RayVars.RayInvLength;
            e.y = RayVars.RayVector[1] * RayVars.RayInvLength;
            e.z = RayVars.RayVector[2] * RayVars.RayInvLength;
        }
    }
}

}  // namespace

void FillCoarseGrid(int32_t width, int32_t height, int32_t step) {
    if (step <= kEffectsGrid || (step & (step - 1)) != 0) return;
    if (!RenderFitsBuffers(width, height) || !Buffers.RayDirGrid || !Buffers.DepthBuffer) return;
    FillRayDirections(width, height, step);
    const bool pass2 = Config.gridonly == 0;
    for (int32_t y = 0; y < height; y += step) {
        for (int32_t x = 0; x < width; x += step) FillBlock(x, y, step, width, height, pass2);
    }
}

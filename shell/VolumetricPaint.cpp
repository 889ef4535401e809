#include "VolumetricPaint.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "EngineGlobals.h"
#include "RenderBuffers.h"
#include "raymath.h"

namespace {

// Grid columns and rows of the largest frame at the smallest step.
constexpr int32_t kMaxGridColumns = kMaxScreenWidth / 2 + 1;
constexpr int32_t kMaxGridRows = kMaxScreenHeight / 2 + 1;
constexpr int32_t kChannels = 3;
// The second pass scales the 81-fold sum back: 6 / 512.
constexpr int64_t kSmoothFactor = 6;
constexpr int kSmoothShift = 9;

struct Grid {
    int32_t width = 0, height = 0, s = 0, t = 0;
    int32_t columns = 0, rows = 0;  // grid points across and down
    const LightGrid* light = nullptr;

    // Record of pixel (x, y), or null when its line does not fit the buffer.
    VolPixel* Record(int32_t x, int32_t y) const {
        const int64_t index = int64_t{light->lineOffset[y]} + x;
        if (index < 0 || static_cast<uint64_t>(index) >= light->capacity) return nullptr;
        return light->records + index;
    }
    // A grid row is usable when its line holds the grid point after the last
    // column's record too.
    bool RowFits(int32_t y) const {
        const int64_t first = light->lineOffset[y];
        return first >= 0 &&
               static_cast<uint64_t>(first) + static_cast<uint64_t>(width) + 1 <= light->capacity;
    }
    bool Flagged(int32_t row) const { return light->lineVolFlag[row * t] != 0; }
};

bool MakeGrid(int32_t width, int32_t height, int32_t s, int32_t t, const LightGrid& light,
              Grid& g) {
    if (!light.records || !light.lineOffset || !light.lineVolFlag) return false;
    if (s < 2 || t < 2 || !std::has_single_bit(static_cast<uint32_t>(s)) ||
        !std::has_single_bit(static_cast<uint32_t>(t)))
        return false;
    if (width < 1 || height < 1 || width > kMaxScreenWidth || height > kMaxScreenHeight)
        return false;
    g = {width, height, s, t, (width - 1) / s + 1, (height - 1) / t + 1, &light};
    return true;
}

using Sums = std::array<int64_t, kChannels>;
using GridRow = std::array<Sums, kMaxGridColumns>;

// Three grid rows of values and three rows of first-pass sums, each ring slot
// tagged with the grid row it holds (-1: none).
struct SmoothScratch {
    GridRow values[3]{};
    GridRow sums[3]{};
    int32_t valueRow[3] = {-1, -1, -1};
    int32_t sumRow[3] = {-1, -1, -1};
    GridRow columns{};
    GridRow result{};
    std::array<uint8_t, kMaxGridRows> needed{};
};
SmoothScratch g_smooth;

void Store(VolPixel* r, const Sums& v) {
    for (int c = 0; c < kChannels; ++c) {
        r->words[c] = static_cast<int32_t>(std::clamp<int64_t>(
            v[c], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
}

void ReadGridRow(const Grid& g, int32_t row) {
    const int32_t slot = row % 3;
    g_smooth.valueRow[slot] = -1;
    if (!g.RowFits(row * g.t)) return;
    GridRow& values = g_smooth.values[slot];
    for (int32_t col = 0; col < g.columns; ++col) {
        const VolPixel* r = g.Record(col * g.s, row * g.t);
        values[col] = {r->words[0], r->words[1], r->words[2]};
    }
    g_smooth.valueRow[slot] = row;
}

// The 3 x 3 box sums of a row from three rows of a ring (rows clamped to the
// grid), or false when one of them is missing.
bool BoxSums(const Grid& g, int32_t row, const GridRow (&ring)[3], const int32_t (&ringRow)[3],
             GridRow& out) {
    const int32_t rows[3] = {std::max(row - 1, 0), row, std::min(row + 1, g.rows - 1)};
    for (int32_t r : rows) {
        if (ringRow[r % 3] != r) return false;
    }
    GridRow& column = g_smooth.columns;
    for (int32_t col = 0; col < g.columns; ++col) {
        for (int c = 0; c < kChannels; ++c) {
            column[col][c] =
                ring[rows[0] % 3][col][c] + ring[rows[1] % 3][col][c] + ring[rows[2] % 3][col][c];
        }
    }
    const int32_t last = g.columns - 1;
    for (int32_t col = 0; col <= last; ++col) {
        const Sums& left = column[col > 0 ? col - 1 : 0];
        const Sums& right = column[col < last ? col + 1 : last];
        for (int c = 0; c < kChannels; ++c) out[col][c] = left[c] + column[col][c] + right[c];
    }
    return true;
}

// Pass 1 of a row needed by pass 2: sums of the grid values.
void FirstPass(const Grid& g, int32_t row) {
    const int32_t slot = row % 3;
    g_smooth.sumRow[slot] = -1;
    if (BoxSums(g, row, g_smooth.values, g_smooth.valueRow, g_smooth.sums[slot])) {
        g_smooth.sumRow[slot] = row;
    }
}

// Pass 2 of a flagged row: the sums of the first-pass sums, scaled, into the
// grid points.
void SecondPass(const Grid& g, int32_t row) {
    const GridRow& result = g_smooth.result;
    if (!BoxSums(g, row, g_smooth.sums, g_smooth.sumRow, g_smooth.result)) return;
    for (int32_t col = 0; col < g.columns; ++col) {
        Sums v;
        for (int c = 0; c < kChannels; ++c) v[c] = (result[col][c] * kSmoothFactor) >> kSmoothShift;
        Store(g.Record(col * g.s, row * g.t), v);
    }
}

bool BlockIsDark(const VolPixel* corners[4]) {
    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < kChannels; ++c) {
            if (corners[k]->words[c] >= 1) return false;
        }
    }
    return true;
}

void PaintBlock(const Grid& g, int32_t x, int32_t y, uint32_t* frame, int32_t pitch) {
    const VolPixel* corners[4] = {g.Record(x, y), g.Record(x + g.s, y), g.Record(x, y + g.t),
                                  g.Record(x + g.s, y + g.t)};
    if (BlockIsDark(corners)) return;
    const int rowShift = std::countr_zero(static_cast<uint32_t>(g.t));
    GradientSpan span;
    for (int c = 0; c < kChannels; ++c) {
        span.left[c] = corners[0]->words[c];
        span.right[c] = corners[1]->words[c];
        span.leftStep[c] = (corners[2]->words[c] - corners[0]->words[c]) >> rowShift;
        span.rightStep[c] = (corners[3]->words[c] - corners[1]->words[c]) >> rowShift;
    }
    AddGradientSpan(frame, pitch, y * pitch, std::countr_zero(static_cast<uint32_t>(g.s)), g.s, g.t,
                    x, span);
}

void ClearGridRow(const Grid& g, int32_t y) {
    if (!g.RowFits(y)) return;
    // Each entry clears a grid point and the record after it.
    ClearBlockEntries(g.columns - 1,
                      g.light->lineOffset[y] * static_cast<int32_t>(sizeof(VolPixel)),
                      g.light->records, g.s * static_cast<int32_t>(sizeof(VolPixel)));
}

}  // namespace

void SmoothLightGrid(int32_t width, int32_t height, int32_t s, int32_t t, const LightGrid& light) {
    Grid g;
    if (!MakeGrid(width, height, s, t, light, g)) return;
    auto& needed = g_smooth.needed;
    std::fill(needed.begin(), needed.begin() + g.rows, 0);
    bool any = false;
    for (int32_t row = 0; row < g.rows; ++row) {
        if (!g.Flagged(row)) continue;
        any = true;
        needed[std::max(row - 1, 0)] = needed[row] = needed[std::min(row + 1, g.rows - 1)] = 1;
    }
    if (!any) return;
    for (int32_t& r : g_smooth.valueRow) r = -1;
    for (int32_t& r : g_smooth.sumRow) r = -1;
    // One sweep: pass 2 of a row follows pass 1 of the row below it, so a
    // grid row is rewritten only after every first-pass sum that reads it.
    ReadGridRow(g, 0);
    for (int32_t row = 0; row <= g.rows; ++row) {
        if (row < g.rows) {
            if (row + 1 < g.rows) ReadGridRow(g, row + 1);
            if (needed[row]) FirstPass(g, row);
        }
        const int32_t done = row - 1;
        if (done >= 0 && g.Flagged(done)) SecondPass(g, done);
    }
}

void PaintLightGrid(int32_t width, int32_t height, int32_t s, int32_t t, uint32_t* frame,
                    int32_t pitch, const LightGrid& light) {
    Grid g;
    if (!frame || pitch < width || !MakeGrid(width, height, s, t, light, g)) return;
    for (int32_t y = 0; y < height - t; y += t) {
        if (light.lineVolFlag[y] == 0 || light.lineVolFlag[y + t] == 0) continue;
        if (!g.RowFits(y) || !g.RowFits(y + t)) continue;
        for (int32_t x = 0; x < width - s; x += s) PaintBlock(g, x, y, frame, pitch);
    }
    // Every grid row, the last one too, starts the next frame from zero.
    for (int32_t y = 0; y < height; y += t) ClearGridRow(g, y);
}

// --- the frame driver's stages -----------------------------------------------

namespace {

// The driver hands over the run's light buffer; its size is the work
// buffers' frame.
LightGrid StageGrid(VolPixel* records, const int32_t* lineOffset, int32_t* lineVolFlag) {
    LightGrid grid;
    if (!Buffers.Allocated() || records != Buffers.VolPixelBuffer.get()) return grid;
    grid.records = records;
    grid.capacity = static_cast<size_t>(Buffers.width) * static_cast<size_t>(Buffers.height);
    grid.lineOffset = lineOffset;
    grid.lineVolFlag = lineVolFlag;
    return grid;
}

}  // namespace

void LightSmoothing(int32_t width, int32_t height, int32_t stepX, int32_t stepY,
                    VolPixel* volPixels, const int32_t* lineOffset, int32_t* lineVolFlag) {
    SmoothLightGrid(width, height, stepX, stepY, StageGrid(volPixels, lineOffset, lineVolFlag));
}

void PaintVolumetric(int32_t width, int32_t height, int32_t stepX, int32_t stepY, int32_t, int32_t,
                     int32_t pitch, VolPixel* volPixels, uint32_t* frame, const int32_t* lineOffset,
                     int32_t* lineVolFlag) {
    PaintLightGrid(width, height, stepX, stepY, frame, pitch,
                   StageGrid(volPixels, lineOffset, lineVolFlag));
}

/*
 * Softens the blocks of a frame that lie out of focus with a blur over 3 x 3 pixels, stronger the
 * further a block's depth is from the focus. ExpandFrameInto has to run first with the same sizes,
 * because BlurByDepth takes its colours from that copy while it overwrites the frame. For each row
 * of blocks BlurByDepth fills the weights in g_blur, then BlurRow applies them to each pixel row.
 * g_blur is shared by all calls, so two blurs must not run at the same time.
 */
#include "DepthOfField.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "EngineGlobals.h"
#include "RenderBuffers.h"

namespace {

constexpr float kWeightScale = 65536.0f;
constexpr int32_t kRecipLast = kRecipTableSize - 1;

struct ExpandedArea {
    int32_t width = 0;   // columns 0 .. width - 1 are expanded
    int32_t height = 0;  // rows 0 .. height - 1
};

// The expanded area of a frame, or an empty one when the buffers cannot hold
// it.
ExpandedArea AreaOf(int32_t width, int32_t height, int32_t blockWidth, int32_t blockHeight,
                    const DofBuffers& buffers) {
    if (!buffers.dof || width < 1 || height < 1 || blockWidth < 1 || blockHeight < 1) return {};
    // The last block column and row are left out because BlockDepth reads one block further right
    // and down. With width 320 and blocks of 8, columns 0 to 311 remain; the last block starts at
    // 304 and reads column 312.
    const ExpandedArea area{width - blockWidth, height - blockHeight};
    if (area.width < 1 || area.height < 1) return {};
    if (static_cast<size_t>(width) * static_cast<size_t>(height) > buffers.pixels) return {};
    return area;
}

inline size_t PixelIndex(int32_t x, int32_t y, int32_t width) {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

// Mean of the depths at the block's corners. The right and lower corners are the first pixels of
// the neighbouring blocks, so x + bw and y + bh must lie inside the frame; AreaOf sees to that.
float BlockDepth(const float* depth, int32_t x, int32_t y, int32_t bw, int32_t bh, int32_t width) {
    auto at = [&](int32_t px, int32_t py) { return depth[2 * PixelIndex(px, py, width)]; };
    return (at(x, y) + at(x + bw, y) + at(x, y + bh) + at(x + bw, y + bh)) * 0.25f;
}

// The centre pixel weighs 65,536 and each of its eight neighbours o, so n is the reciprocal of the
// total weight. With o = 65,536 all nine count alike and n is about 455.
struct BlockWeight {
    uint32_t o = 0;  // 0 .. 65,536; blocks left sharp have n = 0
    uint32_t n = 0;  // 2^28 / (65,536 + 8 o)
};

// Working rows of the blur: redBlue and green hold one sum per column, weights one entry per
// block, indexed by x / blockWidth.
struct BlurScratch {
    std::array<uint32_t, kMaxScreenWidth> redBlue{};
    std::array<uint32_t, kMaxScreenWidth> green{};
    std::array<BlockWeight, kMaxScreenWidth> weights{};
};
BlurScratch g_blur;

// Adds each column over three rows, so that a pixel needs only three of these sums. Red and blue
// can be added in one word without a carry between them: even nine values of 4,088 make 36,792,
// below 65,536.
void SumColumns(const uint32_t* up, const uint32_t* now, const uint32_t* down, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        g_blur.redBlue[x] = up[2 * x] + now[2 * x] + down[2 * x];
        g_blur.green[x] = up[2 * x + 1] + now[2 * x + 1] + down[2 * x + 1];
    }
}

// One pixel from its expanded words and the sum of its eight neighbours.
// Every product stays below 2^32: 12.4 words are at most 4,088, their sums
// at most 8 x 4,088, o at most 65,536 and n x the scaled sum about 2^28.
inline uint32_t BlurPixel(uint32_t p0, uint32_t p1, uint32_t s0, uint32_t s1, uint32_t o,
                          uint32_t n) {
    // The shifts remove the 4 fraction bits and the 16 bits left from n, and put each colour in
    // its own byte. For nine pixels of 255 with o = 65,536: 36,792 x 65,536 >> 12 is 588,672,
    // times 455 is 267,845,760, and >> 20 gives 255 again.
    const uint32_t blue = (n * (((p0 & 0xFFFF) * 65'536u + (s0 & 0xFFFF) * o) >> 12)) >> 20;
    const uint32_t red = (n * (((p0 >> 16) * 65'536u + (s0 >> 16) * o) >> 12)) >> 4;
    const uint32_t green = (n * ((p1 * 65'536u + s1 * o) >> 12)) >> 12;
    return (red & 0xFF0000) | (green & 0xFF00) | (blue & 0xFF);
}

// Blurs row y of the blocks of one block row that carry a weight.
void BlurRow(uint32_t* frame, int32_t pitch, int32_t width, const ExpandedArea& area, int32_t y,
             int32_t blockWidth, const uint32_t* dof) {
    // The rows above and below are held inside the expanded area, so the first and last rows use
    // themselves as the missing neighbour. Rows past the area were not expanded in this pass.
    const uint32_t* up = dof + 2 * PixelIndex(0, std::max(y - 1, 0), width);
    const uint32_t* now = dof + 2 * PixelIndex(0, y, width);
    const uint32_t* down = dof + 2 * PixelIndex(0, std::min(y + 1, area.height - 1), width);
    SumColumns(up, now, down, area.width);
    const uint32_t* rb = g_blur.redBlue.data();
    const uint32_t* g = g_blur.green.data();
    uint32_t* out = frame + static_cast<ptrdiff_t>(y) * pitch;
    const int32_t last = area.width - 1;
    for (int32_t bx = 0; bx < area.width; bx += blockWidth) {
        const BlockWeight w = g_blur.weights[bx / blockWidth];
        if (w.n == 0) continue;
        const int32_t end = std::min(bx + blockWidth, area.width);
        // The first and last columns read themselves as their outer neighbours.
        auto pixel = [&](int32_t x, int32_t l, int32_t r) {
            const uint32_t p0 = now[2 * x], p1 = now[2 * x + 1];
            // The three column sums hold nine pixels, so the centre is subtracted to leave its
            // eight neighbours. The packed subtraction cannot borrow, since the centre is part of
            // the sum.
            out[x] =
                BlurPixel(p0, p1, rb[l] + rb[x] + rb[r] - p0, g[l] + g[x] + g[r] - p1, w.o, w.n);
        };
        int32_t x = bx;
        if (x == 0) {
            // In an area one column wide, last is 0 and the pixel is its own neighbour on both
            // sides.
            pixel(0, 0, std::min(1, last));
            ++x;
        }
        const int32_t inner = std::min(end, last);
        for (; x < inner; ++x) pixel(x, x - 1, x + 1);
        // True only in the block that holds the area's last column, because the loop before it
        // stops at end in the others.
        if (x < end) pixel(x, x - 1, last);
    }
}

}  // namespace

void ExpandFrameInto(const uint32_t* frame, int32_t pitch, int32_t width, int32_t height,
                     int32_t blockWidth, int32_t blockHeight, const DofBuffers& buffers) {
    const ExpandedArea area = AreaOf(width, height, blockWidth, blockHeight, buffers);
    if (!frame || area.width < 1) return;
    for (int32_t y = 0; y < area.height; ++y) {
        const uint32_t* in = frame + static_cast<ptrdiff_t>(y) * pitch;
        uint32_t* out = buffers.dof + 2 * PixelIndex(0, y, width);
        for (int32_t x = 0; x < area.width; ++x) {
            out[2 * x] = DofRedBlue(in[x]);
            out[2 * x + 1] = DofGreen(in[x]);
        }
    }
}

void BlurByDepth(uint32_t* frame, int32_t pitch, int32_t width, int32_t height, int32_t blockWidth,
                 int32_t blockHeight, float focus, float nearLimit, float farLimit,
                 float viewRange2, const DofBuffers& buffers) {
    const ExpandedArea area = AreaOf(width, height, blockWidth, blockHeight, buffers);
    if (!frame || !buffers.depth || !buffers.recip || area.width < 1) return;
    // Written as a negation so that a value that is not a number also stops here, as does zero, by
    // which the weight would be divided.
    if (!(viewRange2 > 0.0f)) return;
    for (int32_t y = 0; y < area.height; y += blockHeight) {
        bool any = false;
        for (int32_t x = 0; x < area.width; x += blockWidth) {
            const float depth = BlockDepth(buffers.depth, x, y, blockWidth, blockHeight, width);
            const float b = std::abs(focus - depth);
            BlockWeight& weight = g_blur.weights[x / blockWidth];
            // The weights still hold the block row before, so they are cleared before the test;
            // otherwise a sharp block would inherit an old blur.
            weight = {};
            // Also leaves a block whose depth is not a number sharp.
            if (!(b > nearLimit && b < farLimit)) continue;
            // For b at a quarter of viewRange2, o is 16,384, the table entry is 4,096 and n is
            // about 1,365: each neighbour then counts a quarter of the centre. At or past
            // viewRange2 the weight stays at 65,536, whose index 16,384 is held to the last entry.
            const float scaled = std::min(b * kWeightScale / viewRange2, kWeightScale);
            weight.o = static_cast<uint32_t>(std::max(scaled, 0.0f));
            weight.n = static_cast<uint32_t>(
                std::max(buffers.recip[std::min<uint32_t>(weight.o / 4, kRecipLast)], 0));
            any = any || weight.n != 0;
        }
        // With no block to blur, the column sums of these rows can be spared.
        if (!any) continue;
        const int32_t yEnd = std::min(y + blockHeight, area.height);
        for (int32_t row = y; row < yEnd; ++row) {
            BlurRow(frame, pitch, width, area, row, blockWidth, buffers.dof);
        }
    }
}

// --- the frame driver's stages -------------------------------------------------

namespace {

// Before the buffers are allocated the result is empty, which AreaOf turns into an empty area, so
// both stages leave the frame as it is.
DofBuffers WorkBuffers() {
    DofBuffers b;
    if (!Buffers.Allocated()) return b;
    b.dof = Buffers.DofBuffer.get();
    b.depth = Buffers.DepthBuffer.get();
    b.recip = Buffers.RecipTable.get();
    b.pixels = static_cast<size_t>(Buffers.width) * static_cast<size_t>(Buffers.height);
    return b;
}

}  // namespace

// The block size comes from FrameVars here but from the arguments in DepthOfField. The two must
// agree, or the blur would read pixels this pass did not expand.
void DofExpandFrame(int32_t width, int32_t height, uint32_t* frame, int32_t pitch) {
    ExpandFrameInto(frame, pitch, width, height, FrameVars.BlockSizeX, FrameVars.BlockSizeY,
                    WorkBuffers());
}

void DepthOfField(int32_t width, int32_t height, int32_t blockWidth, int32_t blockHeight,
                  uint32_t* frame, int32_t pitch, float focus, float nearLimit, float farLimit) {
    BlurByDepth(frame, pitch, width, height, blockWidth, blockHeight, focus, nearLimit, farLimit,
                FrameVars.ViewRange2, WorkBuffers());
}

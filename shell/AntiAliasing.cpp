#include "AntiAliasing.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "EngineGlobals.h"
#include "RenderBuffers.h"

namespace {

// Rows of the frame as they were before the pass (the one above the current
// row and the current one; the row below is still untouched in the frame),
// and the packed object ids of three rows. The passes rotate pointers to
// these buffers, never their contents.
struct RowBuffers {
    std::array<uint32_t, kMaxScreenWidth> pixels[2]{};
    std::array<int32_t, kMaxScreenWidth + 1> ids[3]{};
    std::array<uint8_t, kMaxScreenWidth> edges{};
};
RowBuffers g_rows;

void ReadIds(const SampleRecord* samples, int32_t perRow, int32_t y, int32_t columns,
             int32_t* ids) {
    const SampleRecord* row = samples + static_cast<ptrdiff_t>(y) * perRow;
    for (int32_t x = 0; x < columns; ++x) ids[x] = row[x].words[0];
}

inline uint32_t* FrameRow(uint32_t* frame, int32_t pitch, int32_t y) {
    return frame + static_cast<ptrdiff_t>(y) * pitch;
}

inline int32_t& Id(SampleRecord* samples, int32_t perRow, int32_t x, int32_t y) {
    return samples[static_cast<ptrdiff_t>(y) * perRow + x].words[0];
}

// Per channel (wc x c + wn x (n1 + n2) + wm x (m1 + m2)) / 8, where the
// weights sum to 8; the channels of 0x00RRGGBB are summed in separate lanes.
inline uint32_t Smooth(uint32_t c, uint32_t up, uint32_t down, uint32_t left, uint32_t right,
                       uint32_t centreWeight, uint32_t verticalWeight) {
    auto lanes = [](uint32_t p) {
        return (p & 0xFF00FFu) | static_cast<uint64_t>(p & 0xFF00u) << 24;
    };
    const uint64_t sum = lanes(c) * centreWeight + (lanes(up) + lanes(down)) * verticalWeight +
                         lanes(left) + lanes(right);
    const uint64_t rb = (sum >> 3) & 0x00FF00FFu;
    const uint64_t g = (sum >> 35) & 0xFFu;
    return static_cast<uint32_t>(rb | g << 8);
}

#if defined(__SSE2__)
// Smooth(.., 2, 2) of pixels j .. j + 3 whose left and right neighbours lie
// in the row: the channels of two pixels at a time in 16-bit lanes, where
// the sum of the eight weights x 255 cannot overflow.
__m128i SmoothFour(const uint32_t* current, const uint32_t* above, const uint32_t* below,
                   int32_t j) {
    auto load = [](const uint32_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const __m128i c = load(current + j), up = load(above + j), down = load(below + j);
    const __m128i left = load(current + j - 1), right = load(current + j + 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i centreLow =
        _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(up, zero)),
                      _mm_unpacklo_epi8(down, zero));
    const __m128i centreHigh =
        _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(up, zero)),
                      _mm_unpackhi_epi8(down, zero));
    const __m128i sideLow =
        _mm_add_epi16(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(right, zero));
    const __m128i sideHigh =
        _mm_add_epi16(_mm_unpackhi_epi8(left, zero), _mm_unpackhi_epi8(right, zero));
    const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(centreLow, 1), sideLow), 3);
    const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(centreHigh, 1), sideHigh), 3);
    return _mm_and_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(0x00FFFFFF));
}
#endif

void FillHalfBlock(SampleRecord* s, int32_t perRow, int32_t x, int32_t y, int32_t hw, int32_t hh) {
    const int32_t L = Id(s, perRow, x, y);
    const int32_t K = Id(s, perRow, x + hw, y);
    const int32_t N = Id(s, perRow, x, y + hh);
    const int32_t M = Id(s, perRow, x + hw, y + hh);
    if (K == L && L == N && N == M) {
        for (int32_t dy = 0; dy < hh; ++dy) {
            for (int32_t dx = 0; dx < hw; ++dx) Id(s, perRow, x + dx, y + dy) = L;
        }
        return;
    }
    if (K == L) Id(s, perRow, x + 1, y) = L;
    if (L == N) Id(s, perRow, x, y + 1) = L;
    if ((K == L && L == M) || (L == N && M == N)) Id(s, perRow, x + 1, y + 1) = L;
}

void FillBlock(SampleRecord* s, int32_t perRow, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t v = Id(s, perRow, x, y);
    const int32_t wr = Id(s, perRow, x + w, y);
    const int32_t u = Id(s, perRow, x, y + h);
    const int32_t a = Id(s, perRow, x + w, y + h);
    if (v == wr && v == u && v == a) {
        for (int32_t dy = 0; dy < h; ++dy) {
            for (int32_t dx = 0; dx < w; ++dx) Id(s, perRow, x + dx, y + dy) = v;
        }
        return;
    }
    const int32_t hw = w / 2, hh = h / 2;
    if (v == wr) Id(s, perRow, x + hw, y) = v;
    if (u == v) Id(s, perRow, x, y + hh) = v;
    if ((v == wr && v == a) || (u == v && u == a)) Id(s, perRow, x + hw, y + hh) = v;
    for (int32_t oy : {0, hh}) {
        for (int32_t ox : {0, hw}) FillHalfBlock(s, perRow, x + ox, y + oy, hw, hh);
    }
}

}  // namespace

void FillGridBlocks(uint32_t*, int32_t, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    SampleRecord* samples, int32_t blockWidth, int32_t blockHeight,
                    int32_t recordsPerRow) {
    const int32_t w = blockWidth, h = blockHeight;
    // A grid of 1 traces every pixel; odd steps have no middle to fill.
    if (!samples || w < 2 || h < 2 || recordsPerRow < 1) return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, recordsPerRow);
    // Only blocks whose right and bottom corners are grid points of the area:
    // the corners of a last, open block column would be the next row's ids.
    for (int32_t y = y0; y + h < y1; y += h) {
        for (int32_t x = x0; x + w < x1; x += w) FillBlock(samples, recordsPerRow, x, y, w, h);
    }
}

void AntiAliasIdEdges(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1, SampleRecord* samples, int32_t blockWidth, int32_t blockHeight,
                      int32_t recordsPerRow, int32_t rows, uint32_t) {
    if (!frame || !samples || recordsPerRow < 1 || recordsPerRow > kMaxScreenWidth) return;
    if (blockWidth < 1 || blockHeight < 1) return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, recordsPerRow - blockWidth);
    y1 = std::min(y1, rows - blockHeight);
    if (x1 <= x0 || y1 <= y0) return;
    const size_t rowBytes = static_cast<size_t>(x1) * sizeof(uint32_t);
    const int32_t columns = x1 + 1;  // with the right neighbour of the last pixel
    int32_t* up = g_rows.ids[0].data();
    int32_t* id = g_rows.ids[1].data();
    int32_t* down = g_rows.ids[2].data();
    uint32_t* previous = g_rows.pixels[0].data();
    uint32_t* current = g_rows.pixels[1].data();
    ReadIds(samples, recordsPerRow, y0 > 0 ? y0 - 1 : y0, columns, up);
    ReadIds(samples, recordsPerRow, y0, columns, id);
    for (int32_t i = y0; i < y1; ++i) {
        ReadIds(samples, recordsPerRow, i + 1, columns, down);
        uint32_t* row = FrameRow(frame, pitch, i);
        const uint32_t* above =
            i == y0 ? (i > 0 ? FrameRow(frame, pitch, i - 1) : nullptr) : previous;
        const uint32_t* below = FrameRow(frame, pitch, i + 1);
        std::memcpy(current, row, rowBytes);
        // Most pixels lie inside an object: find the edges without branches
        // first, then visit only those.
        uint8_t* edge = g_rows.edges.data();
        const int32_t first = std::max(x0, 1);
        if (x0 == 0) edge[0] = up[0] != id[0] || down[0] != id[0] || id[1] != id[0];
        for (int32_t j = first; j < x1; ++j) {
            const int32_t c = id[j];
            edge[j] = static_cast<uint8_t>((up[j] != c) | (down[j] != c) | (id[j - 1] != c) |
                                           (id[j + 1] != c));
        }
        for (int32_t j = x0; j < x1; ++j) {
            if (edge[j] == 0) continue;
            const uint32_t p = current[j];
            row[j] = Smooth(p, above ? above[j] : p, below[j], j > 0 ? current[j - 1] : p,
                            j + 1 < x1 ? current[j + 1] : p, 4, 1);
        }
        std::swap(previous, current);
        int32_t* spare = up;
        up = id;
        id = down;
        down = spare;
    }
}

void SmoothMarkedPixels(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1, int32_t blockWidth, int32_t blockHeight, int32_t width,
                        int32_t height, const uint32_t* marks, size_t markCapacity,
                        int32_t counter) {
    if (!frame || !marks || counter < 1 || width < 1 || width > kMaxScreenWidth || pitch < width)
        return;
    if (blockWidth < 1 || blockHeight < 1) return;
    const auto wanted = static_cast<uint32_t>(counter) & kPass2CounterMask;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width - blockWidth);
    y1 = std::min(y1, height - blockHeight);
    // Rows whose marks lie past the buffer.
    while (y1 > y0 && Pass2MarkIndex(x1, y1 - 1, pitch) > markCapacity) --y1;
    if (x1 <= x0 || y1 <= y0) return;
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    uint32_t* previous = g_rows.pixels[0].data();
    uint32_t* current = g_rows.pixels[1].data();
    bool previousHeld = false;  // `previous` holds row i - 1 as it was
    for (int32_t i = y0; i < y1; ++i) {
        uint32_t* row = FrameRow(frame, pitch, i);
        const uint32_t* rowMarks = marks + Pass2MarkIndex(0, i, pitch);
        bool copied = false;
        for (int32_t run = x0; run < x1; run += kPass2RunLength) {
            if ((rowMarks[run] >> kPass2RunShift) != wanted) continue;
            if (!copied) {
                std::memcpy(current, row, rowBytes);
                copied = true;
            }
            const uint32_t* above = i == 0         ? current
                                    : previousHeld ? previous
                                                   : FrameRow(frame, pitch, i - 1);
            const uint32_t* below = i + 1 < height ? FrameRow(frame, pitch, i + 1) : current;
            const int32_t end = std::min(run + kPass2RunLength, x1);
            for (int32_t j = run; j < end;) {
#if defined(__SSE2__)
                // Four pixels at a time where all four and their neighbours
                // lie in the row; the unmarked ones keep their values.
                if (j > 0 && j + 4 <= end && j + 4 < width) {
                    const __m128i mine = _mm_cmpeq_epi32(
                        _mm_and_si128(
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowMarks + j)),
                            _mm_set1_epi32(kPass2CounterMask)),
                        _mm_set1_epi32(static_cast<int32_t>(wanted)));
                    if (_mm_movemask_epi8(mine) != 0) {
                        auto* out = reinterpret_cast<__m128i*>(row + j);
                        const __m128i smooth = SmoothFour(current, above, below, j);
                        _mm_storeu_si128(
                            out, _mm_or_si128(_mm_and_si128(mine, smooth),
                                              _mm_andnot_si128(mine, _mm_loadu_si128(out))));
                    }
                    j += 4;
                    continue;
                }
#endif
                if ((rowMarks[j] & kPass2CounterMask) == wanted) {
                    const uint32_t c = current[j];
                    row[j] = Smooth(c, above[j], below[j], j > 0 ? current[j - 1] : c,
                                    j + 1 < width ? current[j + 1] : c, 2, 2);
                }
                ++j;
            }
        }
        // An untouched row is its own original for the next one.
        previousHeld = copied;
        if (copied) std::swap(previous, current);
    }
}

void SmoothMaskedPixels(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1, int32_t blockWidth, int32_t blockHeight, int32_t width,
                        int32_t height, uint32_t) {
    const uint32_t* marks = Buffers.EffectFrames[3].get();
    const size_t capacity =
        static_cast<size_t>(Buffers.screenWidth) * static_cast<size_t>(Buffers.screenHeight);
    SmoothMarkedPixels(frame, pitch, x0, y0, x1, y1, blockWidth, blockHeight, width, height, marks,
                       capacity, FrameVars.Pass2FrameCounter);
}

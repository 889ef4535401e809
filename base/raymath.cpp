/*
 * Serves the renderer with table-based angles and cosines, rounding-mode control, block operations
 * and pixel arithmetic. The angle lookups read through Lookup and return 0 while its pointers are
 * null; CosTableLookup takes its table from the caller instead. Table indices go through
 * RoundToInt, which follows the current rounding mode, so lookups belong between SetFpuRounding
 * and RestoreFpuControl. With SSE2, AddGradientSpan hands widths divisible by four to
 * AddGradientQuads; both paths have to give the same pixels and leave the same span state.
 */
#include "raymath.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "RenderBuffers.h"

namespace {

// There is one saved mode, so the Set and Restore calls must not nest: a second SetFpuRounding
// would save round-to-nearest over the caller's mode.
int g_savedRounding = FE_TONEAREST;

constexpr float kPiF = 3.14159274f;
constexpr float kTwoPiF = 6.28318548f;
constexpr float kSlopeScale = 200.0f;
constexpr float kAtanIndexMin = -30'000.0f;
constexpr float kAtanIndexMax = 29'999.0f;

float Dot(const Vec3f& a, const Vec3f& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Index into the atan tables relative to their centre.
int32_t AtanIndex(float a, float b) {
    float slope = a / b * kSlopeScale;
    // Comes before the clamp because a NaN has no order and could reach RoundToInt, whose result
    // would then be an unspecified table index.
    if (!std::isfinite(slope)) return 0;
    return RoundToInt(std::clamp(slope, kAtanIndexMin, kAtanIndexMax));
}

}  // namespace

float VectorCosAngle(const Vec3f& a, const Vec3f& b) {
    float lengths = std::sqrt(Dot(b, b) * Dot(a, a));
    // The negated comparison also sends a NaN length to 0.
    if (!(lengths > 0.0f)) return 0.0f;
    return Dot(a, b) / lengths;
}

float CosTableLookup(const Vec3f& a, const Vec3f& b, const float* tableCentre) {
    float lengths = std::sqrt(Dot(b, b) * Dot(a, a));
    int32_t index = 0;
    if (lengths > 0.0f) {
        float scaled = Dot(a, b) * static_cast<float>(kCosTableCentre) / lengths;
        // Parallel vectors give 8192, one past the table's last entry.
        index = RoundToInt(std::clamp(scaled, -8192.0f, 8191.0f));
    }
    return tableCentre[index];
}

float AngleTableLookup(float a, float b) {
    if (!Lookup.AtanCentre) return 0.0f;
    float angle = Lookup.AtanCentre[AtanIndex(a, b)];
    // The arctangent alone covers half a turn, so the signs pick the rest. b is tested first: a =
    // b = -1 has slope 1, about 0.785, and needs pi to reach 3.927. A negative a needs 2 pi when b
    // is not negative.
    if (b < 0.0f) return angle + kPiF;
    if (a < 0.0f) return angle + kTwoPiF;
    return angle;
}

int32_t AngleCodeLookup(float a, float b) {
    if (!Lookup.AtanIntCentre) return 0;
    int32_t code = Lookup.AtanIntCentre[AtanIndex(a, b)];
    // Half a turn is 64 codes; the order of tests matches AngleTableLookup.
    if (b < 0.0f) return code + 64;
    if (a < 0.0f) return code + 128;
    return code;
}

void SetFpuRounding() {
    g_savedRounding = std::fegetround();
    std::fesetround(FE_TONEAREST);
}

void RestoreFpuControl() {
    std::fesetround(g_savedRounding);
}

void ClearRect(int32_t rows, int32_t length, int32_t pitch, void* base) {
    if (rows <= 0 || length <= 0 || !base) return;
    // A length of 5 clears 8 bytes, so each row needs room for the rounded length.
    size_t bytes = (static_cast<size_t>(length) + 3) & ~size_t{3};
    auto* row = static_cast<uint8_t*>(base);
    for (int32_t r = 0; r < rows; ++r, row += pitch) std::memset(row, 0, bytes);
}

void ClearBlockEntries(int32_t n, int32_t offset, void* base, int32_t stride) {
    auto* start = static_cast<uint8_t*>(base) + offset;
    // n is the last index, not a count: 0 clears one entry and a negative n none. Word 3 of each
    // entry keeps its value.
    for (int32_t k = 0; k <= n; ++k) {
        auto* words = reinterpret_cast<int32_t*>(start + static_cast<ptrdiff_t>(k) * stride);
        words[0] = words[1] = words[2] = 0;
        words[4] = words[5] = words[6] = 0;
    }
}

void MoveToFront(int32_t n, int32_t* list) {
    if (n <= 0) return;
    // Saved first because the shift overwrites position n. The list must hold n + 1 entries.
    int32_t value = list[n];
    std::memmove(list + 1, list, static_cast<size_t>(n) * sizeof(int32_t));
    list[0] = value;
}

namespace {

#if defined(__SSE2__)
__m128i ChannelLanes(const std::array<int32_t, 3>& c) {
    return _mm_setr_epi32(c[0], c[1], c[2], 0);
}

// AddGradientSpan for widths that are a multiple of four, four pixels at a
// time. The running sums of pixels i .. i + 3 are kept with the channels in
// lanes and turned into one vector per channel for the add; the channels
// saturate through the packs, which clamp to 16 and then to 8 bits.
void AddGradientQuads(uint32_t* frame, int32_t pitch, int32_t rowOffset, int32_t shift,
                      int32_t width, int32_t rows, int32_t x, GradientSpan& g) {
    __m128i left = ChannelLanes(g.left), right = ChannelLanes(g.right);
    const __m128i leftStep = ChannelLanes(g.leftStep), rightStep = ChannelLanes(g.rightStep);
    const __m128i count = _mm_cvtsi32_si128(shift), half = _mm_set1_epi32(128);
    const __m128i byte = _mm_set1_epi32(0xFF), zero = _mm_setzero_si128();
    for (int32_t row = 0; row < rows; ++row, rowOffset += pitch) {
        const __m128i s = _mm_sra_epi32(_mm_sub_epi32(right, left), count);
        const __m128i s4 = _mm_slli_epi32(s, 2);
        // Adding 128, half of 256, makes the later shift by 8 round to nearest. a0 to a3 are four
        // neighbouring pixels, so each moves on by four steps, s4.
        __m128i a0 = _mm_add_epi32(left, half), a1 = _mm_add_epi32(a0, s);
        __m128i a2 = _mm_add_epi32(a1, s), a3 = _mm_add_epi32(a2, s);
        __m128i* at = reinterpret_cast<__m128i*>(frame + rowOffset + x);
        for (int32_t i = 0; i < width; i += 4, ++at) {
            const __m128i rg01 = _mm_unpacklo_epi32(a0, a1), rg23 = _mm_unpacklo_epi32(a2, a3);
            const __m128i b01 = _mm_unpackhi_epi32(a0, a1), b23 = _mm_unpackhi_epi32(a2, a3);
            const __m128i r = _mm_srai_epi32(_mm_unpacklo_epi64(rg01, rg23), 8);
            const __m128i g = _mm_srai_epi32(_mm_unpackhi_epi64(rg01, rg23), 8);
            const __m128i b = _mm_srai_epi32(_mm_unpacklo_epi64(b01, b23), 8);
            const __m128i old = _mm_loadu_si128(at);
            const __m128i newR = _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(old, 16), byte), r);
            const __m128i newG = _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(old, 8), byte), g);
            const __m128i newB = _mm_add_epi32(_mm_and_si128(old, byte), b);
            // Bytes b0-b3 g0-g3 r0-r3 0-0, interleaved twice into b g r 0 per pixel.
            const __m128i bytes =
                _mm_packus_epi16(_mm_packs_epi32(newB, newG), _mm_packs_epi32(newR, zero));
            const __m128i brg0 = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 8));
            _mm_storeu_si128(at, _mm_unpacklo_epi8(brg0, _mm_srli_si128(brg0, 8)));
            a0 = _mm_add_epi32(a0, s4), a1 = _mm_add_epi32(a1, s4);
            a2 = _mm_add_epi32(a2, s4), a3 = _mm_add_epi32(a3, s4);
        }
        left = _mm_add_epi32(left, leftStep), right = _mm_add_epi32(right, rightStep);
    }
    alignas(16) int32_t l[4], r[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), left);
    _mm_store_si128(reinterpret_cast<__m128i*>(r), right);
    // Here g is the span again; inside the pixel loop that name is the green vector.
    g.left = {l[0], l[1], l[2]};
    g.right = {r[0], r[1], r[2]};
}
#endif

}  // namespace

void AddGradientSpan(uint32_t* frame, int32_t pitch, int32_t rowOffset, int32_t shift,
                     int32_t width, int32_t rows, int32_t x, GradientSpan& g) {
#if defined(__SSE2__)
    if (width % 4 == 0) {
        AddGradientQuads(frame, pitch, rowOffset, shift, width, rows, x, g);
        return;
    }
#endif
    static constexpr int kChannelShift[3] = {16, 8, 0};
    // The channel loops are unrolled so the running sums stay in registers.
    for (int32_t row = 0; row < rows; ++row) {
        int32_t running[3];
        int32_t step[3];
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c) {
            running[c] = g.left[c] + 128;
            // With left 0, right 2,560 and shift 3 the step is 320: pixel 1 adds 448 >> 8 = 1 and
            // pixel 7 adds 2,368 >> 8 = 9. The full right value would fall on pixel 8, just past
            // an 8-pixel block.
            step[c] = (g.right[c] - g.left[c]) >> shift;
        }
        uint32_t* pixel = frame + rowOffset + x;
        for (int32_t i = 0; i < width; ++i) {
            uint32_t out = 0;
#pragma GCC unroll 3
            for (int c = 0; c < 3; ++c) {
                int32_t old = static_cast<int32_t>((pixel[i] >> kChannelShift[c]) & 0xFF);
                int32_t value = std::clamp(old + (running[c] >> 8), 0, 255);
                out |= static_cast<uint32_t>(value) << kChannelShift[c];
                running[c] += step[c];
            }
            pixel[i] = out;
        }
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c) {
            g.left[c] += g.leftStep[c];
            g.right[c] += g.rightStep[c];
        }
        rowOffset += pitch;
    }
}

void Rgb565To555(uint16_t* pixels, int32_t width, int32_t rows, int32_t /*pitch*/) {
    if (width <= 0 || rows <= 0) return;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(rows);
    for (size_t i = 0; i < count; ++i) {
        uint16_t p = pixels[i];
        // The mask drops the lowest green bit; the shift then moves red and the other five green
        // bits down by one while blue stays, so 0xFFFF becomes 0x7FFF. Converting the same pixels
        // twice would corrupt red and green.
        pixels[i] = static_cast<uint16_t>(((p & 0xFFC0u) >> 1) | (p & 0x001Fu));
    }
}

// The texel and pixel rule of the render passes, and the fills that draw a
// whole block or sub-block from its four agreeing corner records.

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "SceneState.h"
#include "TextureTable.h"
#include "raypreselect.h"
#include "rayrender.h"

namespace {

// Texel access of one texture, resolved once per pixel or block. A texture
// number outside the table reads as a black texture.
struct TexView {
    const uint16_t* pixels;
    int32_t widthMask;
    int32_t heightMask;
    int32_t shift;

    uint32_t At(int32_t x, int32_t y) const {
        return pixels[(x & widthMask) + ((y & heightMask) << shift)];
    }
};

const uint16_t kBlackTexel = 0;

[[gnu::always_inline]] inline TexView ViewOf(int32_t tex) {
    if (!IsTextureNumber(tex) || !TextureTable.TexPixels[static_cast<size_t>(tex)]) {
        return {&kBlackTexel, 0, 0, 0};
    }
    const size_t t = static_cast<size_t>(tex);
    return {TextureTable.TexPixels[t], TextureTable.TexWidthMask[t], TextureTable.TexHeightMask[t],
            TextureTable.TexShift[t]};
}

enum class MirrorMode { None, Dark, Mirror };

// Everything the pixel rule needs of the object and of its mirror.
struct ShadeSetup {
    TexView tex;
    MirrorMode mode;
    int64_t reflInv;
    int64_t reflect;
    TexView mirrTex;
};

bool ValidObject(int32_t n) {
    return n >= 0 && n < MaxObjects;
}

[[gnu::always_inline]] inline ShadeSetup SetupFor(int32_t object, int32_t mirror) {
    const ObjRecord& o = Scene.ObjTable[object];
    ShadeSetup s{ViewOf(o.Tex), MirrorMode::None, o.ReflInv, o.Reflect, {&kBlackTexel, 0, 0, 0}};
    if (mirror == SampleMissed) {
        s.mode = MirrorMode::Dark;
    } else if (ValidObject(mirror)) {
        s.mode = MirrorMode::Mirror;
        s.mirrTex = ViewOf(Scene.ObjTable[mirror].Tex);
    }
    return s;
}

// Channels in units of (5- or 6-bit channel value) x (light code): 65536 x
// the channel at full light.
struct Channels {
    int64_t r, g, b;
};

// A texel's three channels spread over one 64-bit word, 21, 22 and 21 bits
// wide: room for each channel times the 16-bit weights of the blend, so one
// multiply weighs all three without carries between them.
constexpr int kSpreadGreen = 21, kSpreadBlue = 43;

constexpr uint64_t SpreadBits(uint32_t texel) {
    return (texel >> 11) | (uint64_t{(texel >> 5) & 0x3F} << kSpreadGreen) |
           (uint64_t{texel & 0x1F} << kSpreadBlue);
}

// SpreadBits of each value of a texel's low and of its high byte. The
// channels are disjoint bit fields, so the halves add up to the whole.
struct SpreadTables {
    uint64_t low[256], high[256];
};

constexpr SpreadTables MakeSpreadTables() {
    SpreadTables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        t.low[b] = SpreadBits(b);
        t.high[b] = SpreadBits(b << 8);
    }
    return t;
}

constexpr SpreadTables kSpreadTables = MakeSpreadTables();

[[gnu::always_inline]] inline uint64_t Spread(uint32_t texel) {
    return kSpreadTables.low[texel & 0xFF] + kSpreadTables.high[texel >> 8];
}

constexpr uint64_t kSpreadRed = (uint64_t{1} << kSpreadGreen) - 1;
constexpr uint64_t kSpreadGreenField = (uint64_t{1} << (kSpreadBlue - kSpreadGreen)) - 1;

// The four texels around (u, v) blended with the 8-bit fractions of u and v;
// each channel comes out spread, as its value x 65536. Blending along x
// first and writing a + (b - a) f for (1 - f) a + f b gives the same integers
// as the four weights (256 - fx or fx) (256 - fy or fy): the sums are exact
// and never leave a channel's field.
[[gnu::always_inline]] inline uint64_t Bilinear(const TexView& t, int32_t u, int32_t v) {
    const int32_t x = u >> 16, y = v >> 16;
    const uint64_t fx = static_cast<uint32_t>(u >> 8) & 0xFF,
                   fy = static_cast<uint32_t>(v >> 8) & 0xFF;
    const int32_t x0 = x & t.widthMask, x1 = (x + 1) & t.widthMask;
    const int32_t row0 = (y & t.heightMask) << t.shift, row1 = ((y + 1) & t.heightMask) << t.shift;
    const uint64_t t00 = Spread(t.pixels[row0 + x0]), t10 = Spread(t.pixels[row0 + x1]);
    const uint64_t t01 = Spread(t.pixels[row1 + x0]), t11 = Spread(t.pixels[row1 + x1]);
    const uint64_t top = (t00 << 8) + (t10 - t00) * fx;
    const uint64_t bottom = (t01 << 8) + (t11 - t01) * fx;
    return (top << 8) + (bottom - top) * fy;
}

[[gnu::always_inline]] inline uint32_t Pack(const Channels& c) {
    auto clamp = [](int64_t value, int64_t high) {
        return static_cast<uint32_t>(value < 0 ? 0 : value > high ? high : value);
    };
    const uint32_t r = clamp(c.r >> 13, 248);
    const uint32_t g = clamp(c.g >> 14, 252);
    const uint32_t b = clamp(c.b >> 13, 248);
    return (r << 16) | (g << 8) | b;
}

// The pixel rule from the blended texel, the light codes, and in mirror
// mode the mirrored texel and its light codes. The codes come as the 32-bit
// words of the records.
template <MirrorMode kMode>
[[gnu::always_inline]] inline uint32_t Lit(const ShadeSetup& s, uint64_t texel,
                                           const uint32_t (&light)[3], uint32_t m,
                                           const uint32_t (&mirrLight)[3]) {
    const int64_t tr = static_cast<int64_t>(texel & kSpreadRed);
    const int64_t tg = static_cast<int64_t>((texel >> kSpreadGreen) & kSpreadGreenField);
    const int64_t tb = static_cast<int64_t>(texel >> kSpreadBlue);
    auto code = [](uint32_t word) { return int64_t{static_cast<int32_t>(word)}; };
    Channels c{(tr * code(light[0])) >> 16, (tg * code(light[1])) >> 16,
               (tb * code(light[2])) >> 16};
    if constexpr (kMode == MirrorMode::Dark) {
        c = {c.r * s.reflInv / 256, c.g * s.reflInv / 256, c.b * s.reflInv / 256};
    } else if constexpr (kMode == MirrorMode::Mirror) {
        const int64_t mr = static_cast<int64_t>((m >> 11) & 0x1F) * code(mirrLight[0]);
        const int64_t mg = static_cast<int64_t>((m >> 5) & 0x3F) * code(mirrLight[1]);
        const int64_t mb = static_cast<int64_t>(m & 0x1F) * code(mirrLight[2]);
        c = {c.r / 256 * s.reflInv + s.reflect * (mr / 256),
             c.g / 256 * s.reflInv + s.reflect * (mg / 256),
             c.b / 256 * s.reflInv + s.reflect * (mb / 256)};
    }
    return Pack(c);
}

// The pixel rule for one record; each mode reads only the words it shades.
template <MirrorMode kMode>
[[gnu::always_inline]] inline uint32_t ShadeAs(const ShadeSetup& s, const SampleRecord& r) {
    const int32_t* w = r.words;
    auto word = [w](int k) { return static_cast<uint32_t>(w[k]); };
    const uint32_t light[3] = {word(SampleLightR), word(SampleLightG), word(SampleLightB)};
    uint32_t m = 0, mirrLight[3] = {};
    if constexpr (kMode == MirrorMode::Mirror) {
        m = s.mirrTex.At(w[SampleMirrU] >> 16, w[SampleMirrV] >> 16);
        for (int i = 0; i < 3; ++i) mirrLight[i] = word(SampleMirrLightR + i);
    }
    return Lit<kMode>(s, Bilinear(s.tex, w[SampleU], w[SampleV]), light, m, mirrLight);
}

SampleRecord* Samples() {
    return Buffers.SampleBuffer.get();
}

size_t SampleCount() {
    return static_cast<size_t>(Buffers.width) * static_cast<size_t>(Buffers.height);
}

// Record of pixel (x, y), or null outside the buffer.
SampleRecord* RecordAt(int32_t x, int32_t y) {
    if (!Samples() || y < 0 || y >= MaxScreenLines || x < 0) return nullptr;
    const int64_t index = int64_t{LineTable.LineOffset[y]} + x;
    if (index < 0 || static_cast<size_t>(index) >= SampleCount()) return nullptr;
    return Samples() + index;
}

SampleRecord* CurrentRecord() {
    const int32_t index = RayVars.SampleIndex;
    if (!Samples() || index < 0 || static_cast<size_t>(index / 16) >= SampleCount()) return nullptr;
    return Samples() + index / 16;
}

// Words interpolated by the fills: the direct ones, then the mirror's.
constexpr int kFillWords[10] = {SampleU,          SampleV,         SampleLightR, SampleLightG,
                                SampleLightB,     SampleMirrU,     SampleMirrV,  SampleMirrLightR,
                                SampleMirrLightG, SampleMirrLightB};

struct Corners {
    const SampleRecord *tl, *tr, *bl, *br;
};

// Bilinear fill of cols x lines pixels from the four corner records: the
// edge values step down by (bottom - top) >> lineShift, each line steps across
// by (right - left) >> colShift. The running values wrap like the 32-bit
// words they stand for. The word loops are unrolled so that the words live
// in registers rather than in arrays on the stack. kCols is the line length
// when fixed at compile time (2 or 4, the pixel loop then unrolled too), 0
// when given by cols and colShift.
template <MirrorMode kMode, int32_t kCols>
void FillRows(const Corners& k, const ShadeSetup& setup, uint32_t* first, int32_t pitch,
              int32_t cols, int32_t lines, int32_t colShift, int32_t lineShift) {
    static_assert(kCols == 0 || kCols == 2 || kCols == 4);
    if constexpr (kCols != 0) cols = kCols, colShift = kCols == 4 ? 2 : 1;
    constexpr int kCount = kMode == MirrorMode::Mirror ? 10 : 5;
    uint32_t left[kCount], right[kCount], leftStep[kCount], rightStep[kCount];
#pragma GCC unroll 10
    for (int i = 0; i < kCount; ++i) {
        const int w = kFillWords[i];
        left[i] = static_cast<uint32_t>(k.tl->words[w]);
        right[i] = static_cast<uint32_t>(k.tr->words[w]);
        leftStep[i] =
            static_cast<uint32_t>((int64_t{k.bl->words[w]} - k.tl->words[w]) >> lineShift);
        rightStep[i] =
            static_cast<uint32_t>((int64_t{k.br->words[w]} - k.tr->words[w]) >> lineShift);
    }
    for (int32_t line = 0; line < lines; ++line) {
        uint32_t value[kCount], step[kCount];
#pragma GCC unroll 10
        for (int i = 0; i < kCount; ++i) {
            value[i] = left[i];
            step[i] = static_cast<uint32_t>(
                (int64_t{static_cast<int32_t>(right[i])} - static_cast<int32_t>(left[i])) >>
                colShift);
        }
        uint32_t* out = first + static_cast<ptrdiff_t>(line) * pitch;
#pragma GCC unroll 4
        for (int32_t c = 0; c < cols; ++c) {
            const uint64_t texel =
                Bilinear(setup.tex, static_cast<int32_t>(value[0]), static_cast<int32_t>(value[1]));
            const uint32_t light[3] = {value[2], value[3], value[4]};
            uint32_t m = 0, mirrLight[3] = {};
            if constexpr (kMode == MirrorMode::Mirror) {
                m = setup.mirrTex.At(static_cast<int32_t>(value[5]) >> 16,
                                     static_cast<int32_t>(value[6]) >> 16);
                mirrLight[0] = value[7], mirrLight[1] = value[8], mirrLight[2] = value[9];
            }
            out[c] = Lit<kMode>(setup, texel, light, m, mirrLight);
#pragma GCC unroll 10
            for (int i = 0; i < kCount; ++i) value[i] += step[i];
        }
#pragma GCC unroll 10
        for (int i = 0; i < kCount; ++i) {
            left[i] += leftStep[i];
            right[i] += rightStep[i];
        }
    }
}

// Kept out of FillCorners: with the lanes, the line-by-line fills are the
// rare shapes and the dark mirrors.
template <MirrorMode kMode>
[[gnu::noinline]] void FillLines(const Corners& k, const ShadeSetup& setup, uint32_t* first,
                                 int32_t pitch, int32_t cols, int32_t lines, int32_t colShift,
                                 int32_t lineShift) {
    if (cols == 4 && colShift == 2) {
        FillRows<kMode, 4>(k, setup, first, pitch, cols, lines, colShift, lineShift);
    } else if (cols == 2 && colShift == 1) {
        FillRows<kMode, 2>(k, setup, first, pitch, cols, lines, colShift, lineShift);
    } else {
        FillRows<kMode, 0>(k, setup, first, pitch, cols, lines, colShift, lineShift);
    }
}

#if defined(__SSE2__)
// Fills four pixels at a time, one pixel per 32-bit lane, with the integers
// of the pixel rule above: the texel blend in 16-bit pairs (the weights
// (256 - f, f) with a multiply-add), the light codes in 64-bit products.

using Lanes = __m128i;

// The lane code reads the words from u to the mirror's blue light as three
// rows of four.
static_assert(SampleV == SampleU + 1 && SampleMirrU == SampleU + 2 && SampleMirrV == SampleU + 3);
static_assert(SampleLightR == SampleU + 4 && SampleLightB == SampleU + 6 &&
              SampleMirrLightR == SampleU + 7 && SampleMirrLightB == SampleU + 9);

[[gnu::always_inline]] inline Lanes Splat(int32_t value) {
    return _mm_set1_epi32(value);
}

// Record words 4-7 (u, v, mirror u, mirror v), 8-11 (light codes, mirror
// red) and 12-15 (mirror green and blue); a fill without a mirror needs the
// first two rows only.
template <MirrorMode kMode>
struct WordRows {
    static constexpr int kRows = kMode == MirrorMode::Mirror ? 3 : 2;
    Lanes row[kRows];

    [[gnu::always_inline]] static WordRows Of(const SampleRecord& r) {
        WordRows w;
#pragma GCC unroll 4
        for (int i = 0; i < kRows; ++i)
            w.row[i] = _mm_loadu_si128(reinterpret_cast<const Lanes*>(r.words + SampleU + 4 * i));
        return w;
    }
    [[gnu::always_inline]] WordRows operator+(const WordRows& o) const {
        WordRows w;
#pragma GCC unroll 4
        for (int i = 0; i < kRows; ++i) w.row[i] = _mm_add_epi32(row[i], o.row[i]);
        return w;
    }
    // (a - b) >> shift of int32 words worked out in 64 bits and cut to 32, as
    // the scalar fill steps: the wrapped difference shifted, its top bits
    // filled with the sign of the true difference.
    [[gnu::always_inline]] static WordRows Step(const WordRows& a, const WordRows& b,
                                                int32_t shift) {
        const Lanes low = _mm_cvtsi32_si128(shift), high = _mm_cvtsi32_si128(32 - shift);
        WordRows w;
#pragma GCC unroll 4
        for (int i = 0; i < kRows; ++i) {
            const Lanes difference = _mm_sub_epi32(a.row[i], b.row[i]);
            const Lanes negative = _mm_cmplt_epi32(a.row[i], b.row[i]);
            w.row[i] = _mm_or_si128(_mm_srl_epi32(difference, low), _mm_sll_epi32(negative, high));
        }
        return w;
    }
};

// The words of four pixels, lane k holding pixel k.
struct Quad {
    Lanes u, v, mirrU, mirrV, light[3], mirrLight[3];
};

template <MirrorMode kMode>
[[gnu::always_inline]] inline Quad Transpose(const WordRows<kMode>& p0, const WordRows<kMode>& p1,
                                             const WordRows<kMode>& p2, const WordRows<kMode>& p3) {
    Lanes t[3][4];
#pragma GCC unroll 4
    for (int i = 0; i < WordRows<kMode>::kRows; ++i) {
        const Lanes a = _mm_unpacklo_epi32(p0.row[i], p1.row[i]);
        const Lanes b = _mm_unpacklo_epi32(p2.row[i], p3.row[i]);
        const Lanes c = _mm_unpackhi_epi32(p0.row[i], p1.row[i]);
        const Lanes d = _mm_unpackhi_epi32(p2.row[i], p3.row[i]);
        t[i][0] = _mm_unpacklo_epi64(a, b), t[i][1] = _mm_unpackhi_epi64(a, b);
        t[i][2] = _mm_unpacklo_epi64(c, d), t[i][3] = _mm_unpackhi_epi64(c, d);
    }
    Quad q;
    q.u = t[0][0], q.v = t[0][1];
    q.light[0] = t[1][0], q.light[1] = t[1][1], q.light[2] = t[1][2];
    if constexpr (kMode == MirrorMode::Mirror) {
        q.mirrU = t[0][2], q.mirrV = t[0][3];
        q.mirrLight[0] = t[1][3], q.mirrLight[1] = t[2][0], q.mirrLight[2] = t[2][1];
    }
    return q;
}

// Texel index (x & widthMask) + ((y & heightMask) << shift) of each lane.
[[gnu::always_inline]] inline Lanes TexelIndex(const TexView& t, Lanes x, Lanes y) {
    const Lanes row =
        _mm_sll_epi32(_mm_and_si128(y, Splat(t.heightMask)), _mm_cvtsi32_si128(t.shift));
    return _mm_add_epi32(_mm_and_si128(x, Splat(t.widthMask)), row);
}

// The texels at the indices of `left` and `right` as 16-bit lanes, pixel
// k's pair in lanes 2k and 2k + 1. The indices go through memory: loading
// them one by one costs less than moving each out of its lane.
[[gnu::always_inline]] inline Lanes GatherPairs(const uint16_t* p, Lanes left, Lanes right) {
    alignas(16) int32_t at[8];
    _mm_store_si128(reinterpret_cast<Lanes*>(at), left);
    _mm_store_si128(reinterpret_cast<Lanes*>(at + 4), right);
    asm("" : "+m"(at));
    Lanes v = _mm_cvtsi32_si128(p[at[0]]);
    v = _mm_insert_epi16(v, p[at[4]], 1);
    v = _mm_insert_epi16(v, p[at[1]], 2);
    v = _mm_insert_epi16(v, p[at[5]], 3);
    v = _mm_insert_epi16(v, p[at[2]], 4);
    v = _mm_insert_epi16(v, p[at[6]], 5);
    v = _mm_insert_epi16(v, p[at[3]], 6);
    return _mm_insert_epi16(v, p[at[7]], 7);
}

// The 8-bit fraction f of each lane as the weight pair (256 - f, f).
[[gnu::always_inline]] inline Lanes WeightPairs(Lanes coordinate) {
    const Lanes f = _mm_and_si128(_mm_srli_epi32(coordinate, 8), Splat(0xFF));
    return _mm_or_si128(_mm_sub_epi32(Splat(256), f), _mm_slli_epi32(f, 16));
}

// The channels of a 16-bit lane pair (left, right texel) blended across, then
// the top and bottom pairs blended down: (t00 (256 - fx) + t10 fx) (256 - fy)
// + (t01 (256 - fx) + t11 fx) fy, the integer of Bilinear.
[[gnu::always_inline]] inline Lanes BlendChannel(Lanes top, Lanes bottom, Lanes wx, Lanes wy) {
    const Lanes upper = _mm_madd_epi16(top, wx), lower = _mm_madd_epi16(bottom, wx);
    return _mm_madd_epi16(_mm_or_si128(upper, _mm_slli_epi32(lower, 16)), wy);
}

struct Texels {
    Lanes channel[3];  // value x 65536
};

[[gnu::always_inline]] inline Texels BlendTexels(const TexView& t, const Quad& q) {
    const Lanes x = _mm_srai_epi32(q.u, 16), y = _mm_srai_epi32(q.v, 16);
    const Lanes one = Splat(1);
    const Lanes i00 = TexelIndex(t, x, y), i10 = TexelIndex(t, _mm_add_epi32(x, one), y);
    const Lanes y1 = _mm_add_epi32(y, one);
    const Lanes i01 = TexelIndex(t, x, y1), i11 = TexelIndex(t, _mm_add_epi32(x, one), y1);
    const Lanes top = GatherPairs(t.pixels, i00, i10);
    const Lanes bottom = GatherPairs(t.pixels, i01, i11);
    const Lanes wx = WeightPairs(q.u), wy = WeightPairs(q.v);
    const Lanes five = _mm_set1_epi16(0x1F), six = _mm_set1_epi16(0x3F);
    Texels c;
    c.channel[0] = BlendChannel(_mm_srli_epi16(top, 11), _mm_srli_epi16(bottom, 11), wx, wy);
    c.channel[1] = BlendChannel(_mm_and_si128(_mm_srli_epi16(top, 5), six),
                                _mm_and_si128(_mm_srli_epi16(bottom, 5), six), wx, wy);
    c.channel[2] = BlendChannel(_mm_and_si128(top, five), _mm_and_si128(bottom, five), wx, wy);
    return c;
}

// ((a x b) >> shift) x scale per lane, a and b taken as unsigned 32-bit;
// the result must fit 32 bits.
template <int kShift>
[[gnu::always_inline]] inline Lanes MulShiftScale(Lanes a, Lanes b, Lanes scale) {
    Lanes even = _mm_srli_epi64(_mm_mul_epu32(a, b), kShift);
    Lanes odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32)), kShift);
    even = _mm_mul_epu32(even, scale);
    odd = _mm_mul_epu32(odd, scale);
    return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

template <int kShift>
[[gnu::always_inline]] inline Lanes MulShift(Lanes a, Lanes b) {
    const Lanes even = _mm_srli_epi64(_mm_mul_epu32(a, b), kShift);
    const Lanes odd =
        _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32)), kShift);
    return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

// Pack of four pixels from non-negative channels already shifted down.
[[gnu::always_inline]] inline Lanes PackLanes(Lanes r, Lanes g, Lanes b) {
    const Lanes rb = _mm_min_epi16(_mm_packs_epi32(r, b), _mm_set1_epi16(248));
    const Lanes gg = _mm_min_epi16(_mm_packs_epi32(g, g), _mm_set1_epi16(252));
    const Lanes bg = _mm_or_si128(_mm_unpackhi_epi64(rb, rb), _mm_slli_epi16(gg, 8));
    return _mm_unpacklo_epi16(bg, rb);
}

// Lit makes black of a code at or below zero; a code of zero does the same
// in the unsigned products of the lanes.
[[gnu::always_inline]] inline Lanes NotNegative(Lanes code) {
    return _mm_andnot_si128(_mm_srai_epi32(code, 31), code);
}

// Codes from 0 to 2^24 - 1 and mirror weights from 0 to 256 keep every
// term of the mirror mix within 31 bits.
[[gnu::always_inline]] inline bool CodesInMirrorRange(const Quad& q) {
    Lanes all = _mm_or_si128(_mm_or_si128(q.light[0], q.light[1]), q.light[2]);
    all = _mm_or_si128(all,
                       _mm_or_si128(_mm_or_si128(q.mirrLight[0], q.mirrLight[1]), q.mirrLight[2]));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(all, 24), _mm_setzero_si128())) ==
           0xFFFF;
}

bool WeightsInMirrorRange(const ShadeSetup& s) {
    return s.reflInv >= 0 && s.reflInv <= 256 && s.reflect >= 0 && s.reflect <= 256;
}

// The scalar pixel rule, lane by lane.
template <MirrorMode kMode>
Lanes LitEachLane(const ShadeSetup& s, const Quad& q) {
    alignas(16) uint32_t w[10][4];
    const Lanes* words[10] = {
        &q.u,     &q.v,     &q.light[0],     &q.light[1],     &q.light[2],
        &q.mirrU, &q.mirrV, &q.mirrLight[0], &q.mirrLight[1], &q.mirrLight[2]};
    for (int i = 0; i < 10; ++i) _mm_store_si128(reinterpret_cast<Lanes*>(w[i]), *words[i]);
    alignas(16) uint32_t out[4];
    for (int k = 0; k < 4; ++k) {
        const uint64_t texel =
            Bilinear(s.tex, static_cast<int32_t>(w[0][k]), static_cast<int32_t>(w[1][k]));
        const uint32_t light[3] = {w[2][k], w[3][k], w[4][k]};
        const uint32_t mirrLight[3] = {w[7][k], w[8][k], w[9][k]};
        const uint32_t m =
            s.mirrTex.At(static_cast<int32_t>(w[5][k]) >> 16, static_cast<int32_t>(w[6][k]) >> 16);
        out[k] = Lit<kMode>(s, texel, light, m, mirrLight);
    }
    return _mm_load_si128(reinterpret_cast<const Lanes*>(out));
}

template <MirrorMode kMode>
[[gnu::always_inline]] inline Lanes ShadeQuad(const ShadeSetup& s, const Quad& q,
                                              bool mirrorRange) {
    static_assert(kMode != MirrorMode::Dark);
    if constexpr (kMode == MirrorMode::None) {
        const Texels t = BlendTexels(s.tex, q);
        // ((t x code) >> 16) >> 13 (14 for green) as one shift.
        return PackLanes(MulShift<29>(t.channel[0], NotNegative(q.light[0])),
                         MulShift<30>(t.channel[1], NotNegative(q.light[1])),
                         MulShift<29>(t.channel[2], NotNegative(q.light[2])));
    } else {
        if (!mirrorRange || !CodesInMirrorRange(q)) return LitEachLane<kMode>(s, q);
        const Texels t = BlendTexels(s.tex, q);
        const Lanes x = _mm_srai_epi32(q.mirrU, 16), y = _mm_srai_epi32(q.mirrV, 16);
        alignas(16) int32_t at[4];
        _mm_store_si128(reinterpret_cast<Lanes*>(at), TexelIndex(s.mirrTex, x, y));
        const uint16_t* p = s.mirrTex.pixels;
        const Lanes m = _mm_setr_epi32(p[at[0]], p[at[1]], p[at[2]], p[at[3]]);
        const Lanes mirrored[3] = {_mm_and_si128(_mm_srli_epi32(m, 11), Splat(0x1F)),
                                   _mm_and_si128(_mm_srli_epi32(m, 5), Splat(0x3F)),
                                   _mm_and_si128(m, Splat(0x1F))};
        const Lanes own = Splat(static_cast<int32_t>(s.reflInv));
        const Lanes reflect = Splat(static_cast<int32_t>(s.reflect));
        // (t x code) >> 16 / 256 x reflInv + reflect x (m x code / 256); all
        // terms are non-negative here, so the divisions are shifts.
        Lanes mix[3];
#pragma GCC unroll 4
        for (int c = 0; c < 3; ++c) {
            mix[c] = _mm_add_epi32(MulShiftScale<24>(t.channel[c], q.light[c], own),
                                   MulShiftScale<8>(mirrored[c], q.mirrLight[c], reflect));
        }
        return PackLanes(_mm_srli_epi32(mix[0], 13), _mm_srli_epi32(mix[1], 14),
                         _mm_srli_epi32(mix[2], 13));
    }
}

// The fill of FillRows four pixels at a time. Lines of four pixels (kCols 4)
// or of a multiple of four (kCols 0, cols pixels) take four pixels of a line
// per quad; lines of two (kCols 2) take two pixels of two lines.
template <MirrorMode kMode, int32_t kCols>
void FillQuadLines(const Corners& k, const ShadeSetup& setup, uint32_t* first, int32_t pitch,
                   int32_t cols, int32_t lines, int32_t colShift, int32_t lineShift) {
    static_assert(kCols == 0 || kCols == 2 || kCols == 4);
    if constexpr (kCols == 4) cols = 4, colShift = 2;
    using Words = WordRows<kMode>;
    const bool mirrorRange = WeightsInMirrorRange(setup);
    Words left = Words::Of(*k.tl), right = Words::Of(*k.tr);
    const Words leftStep = Words::Step(Words::Of(*k.bl), left, lineShift);
    const Words rightStep = Words::Step(Words::Of(*k.br), right, lineShift);
    if constexpr (kCols == 2) {
        for (int32_t line = 0; line < lines; line += 2) {
            const Words nextLeft = left + leftStep, nextRight = right + rightStep;
            const Quad q =
                Transpose<kMode>(left, left + Words::Step(right, left, colShift), nextLeft,
                                 nextLeft + Words::Step(nextRight, nextLeft, colShift));
            const Lanes pixels = ShadeQuad<kMode>(setup, q, mirrorRange);
            uint32_t* out = first + static_cast<ptrdiff_t>(line) * pitch;
            _mm_storel_epi64(reinterpret_cast<Lanes*>(out), pixels);
            _mm_storel_epi64(reinterpret_cast<Lanes*>(out + pitch),
                             _mm_unpackhi_epi64(pixels, pixels));
            left = nextLeft + leftStep, right = nextRight + rightStep;
        }
        return;
    }
    for (int32_t line = 0; line < lines; ++line) {
        const Words step = Words::Step(right, left, colShift);
        const Words step2 = step + step, step4 = step2 + step2;
        Words p0 = left, p1 = left + step, p2 = left + step2, p3 = p1 + step2;
        uint32_t* out = first + static_cast<ptrdiff_t>(line) * pitch;
        for (int32_t c = 0; c < cols; c += 4) {
            const Lanes pixels =
                ShadeQuad<kMode>(setup, Transpose<kMode>(p0, p1, p2, p3), mirrorRange);
            _mm_storeu_si128(reinterpret_cast<Lanes*>(out + c), pixels);
            p0 = p0 + step4, p1 = p1 + step4, p2 = p2 + step4, p3 = p3 + step4;
        }
        left = left + leftStep, right = right + rightStep;
    }
}

template <MirrorMode kMode>
void FillQuads(const Corners& k, const ShadeSetup& setup, uint32_t* first, int32_t pitch,
               int32_t cols, int32_t lines, int32_t colShift, int32_t lineShift) {
    if (cols == 4 && colShift == 2) {
        FillQuadLines<kMode, 4>(k, setup, first, pitch, cols, lines, colShift, lineShift);
    } else if (cols == 2) {
        FillQuadLines<kMode, 2>(k, setup, first, pitch, cols, lines, colShift, lineShift);
    } else {
        FillQuadLines<kMode, 0>(k, setup, first, pitch, cols, lines, colShift, lineShift);
    }
}

bool FitsQuads(int32_t cols, int32_t lines) {
    return cols % 4 == 0 || (cols == 2 && lines % 2 == 0);
}
#endif

// The fill of one mirror mode: four pixels at a time where the block's shape
// allows (never for the dark mirrors), else line by line.
template <MirrorMode kMode>
[[gnu::always_inline]] inline void FillMode(const Corners& k, const ShadeSetup& setup,
                                            uint32_t* first, int32_t pitch, int32_t cols,
                                            int32_t lines, int32_t colShift, int32_t lineShift) {
#if defined(__SSE2__)
    if constexpr (kMode != MirrorMode::Dark) {
        if (FitsQuads(cols, lines)) {
            FillQuads<kMode>(k, setup, first, pitch, cols, lines, colShift, lineShift);
            return;
        }
    }
#endif
    FillLines<kMode>(k, setup, first, pitch, cols, lines, colShift, lineShift);
}

void FillCorners(const Corners& k, int32_t column, int32_t row, int32_t pitch, uint32_t* frame,
                 int32_t cols, int32_t lines, int32_t colShift, int32_t lineShift) {
    if (!frame || cols <= 0 || lines <= 0) return;
    if (!k.tl || !k.tr || !k.bl || !k.br || !ValidObject(k.tl->words[SampleObj])) return;
    const ShadeSetup setup = SetupFor(k.tl->words[SampleObj], k.tl->words[SampleMirrObj]);
    uint32_t* first = frame + column + static_cast<ptrdiff_t>(row) * pitch;
    switch (setup.mode) {
        case MirrorMode::Dark:
            FillMode<MirrorMode::Dark>(k, setup, first, pitch, cols, lines, colShift, lineShift);
            break;
        case MirrorMode::Mirror:
            FillMode<MirrorMode::Mirror>(k, setup, first, pitch, cols, lines, colShift, lineShift);
            break;
        default:
            FillMode<MirrorMode::None>(k, setup, first, pitch, cols, lines, colShift, lineShift);
            break;
    }
}

void FillSized(const Corners& k, int32_t column, int32_t row, int32_t pitch, uint32_t* frame,
               bool half) {
    const RenderPassState& r = RenderPass;
    if (half) {
        FillCorners(k, column, row, pitch, frame, r.HalfStep, r.HalfLines, r.HalfStepShift,
                    r.HalfLineShift);
    } else {
        FillCorners(k, column, row, pitch, frame, r.BlockStep, r.BlockLines, r.StepShift,
                    r.LineShift);
    }
}

void FillAt(int32_t column, int32_t row, int32_t pitch, uint32_t* frame, bool half) {
    const RenderPassState& r = RenderPass;
    const int32_t cols = half ? r.HalfStep : r.BlockStep, lines = half ? r.HalfLines : r.BlockLines;
    const Corners k{RecordAt(column, row), RecordAt(column + cols, row),
                    RecordAt(column, row + lines), RecordAt(column + cols, row + lines)};
    FillSized(k, column, row, pitch, frame, half);
}

void FillBlock(int32_t column, int32_t row, int32_t pitch, uint32_t* frame) {
    FillAt(column, row, pitch, frame, false);
}

void FillHalf(int32_t column, int32_t row, int32_t pitch, uint32_t* frame) {
    FillAt(column, row, pitch, frame, true);
}

int32_t Average(int32_t a, int32_t b) {
    return static_cast<int32_t>((int64_t{a} + b) >> 1);
}

constexpr int kDirectWords[5] = {SampleU, SampleV, SampleLightR, SampleLightG, SampleLightB};
constexpr int kMirrorWords[5] = {SampleMirrU, SampleMirrV, SampleMirrLightR, SampleMirrLightG,
                                 SampleMirrLightB};

void AverageWords(SampleRecord* target, const SampleRecord* a, const SampleRecord* b,
                  const int (&words)[5]) {
#pragma GCC unroll 5
    for (int w : words) target->words[w] = Average(a->words[w], b->words[w]);
}

#if defined(__SSE2__)
// Both word sets of InterpolateTexel at once, four words to a vector: words
// 4-7 (u, v, mirror u, mirror v), 8-11 (light codes, mirror red), 12-13
// (mirror green and blue). (a & b) + ((a ^ b) >> 1) is the floor of the
// mean without the sum, as Average takes it in 64 bits. Without a mirror
// the mirror words of the target keep their values.
void AverageRecordWords(SampleRecord* target, const SampleRecord* a, const SampleRecord* b,
                        bool mirror) {
    auto at = [](const SampleRecord* r, int word) {
        return _mm_loadu_si128(reinterpret_cast<const Lanes*>(r->words + word));
    };
    auto mean = [&](int word) {
        const Lanes x = at(a, word), y = at(b, word);
        return _mm_add_epi32(_mm_and_si128(x, y), _mm_srai_epi32(_mm_xor_si128(x, y), 1));
    };
    Lanes* to = reinterpret_cast<Lanes*>(target->words + SampleU);
    if (mirror) {
        _mm_storeu_si128(to, mean(SampleU));
        _mm_storeu_si128(to + 1, mean(SampleLightR));
        _mm_storel_epi64(to + 2, mean(SampleMirrLightG));
        return;
    }
    _mm_storel_epi64(to, mean(SampleU));
    const Lanes direct = _mm_setr_epi32(-1, -1, -1, 0);
    const Lanes kept = at(target, SampleLightR);
    _mm_storeu_si128(to + 1, _mm_or_si128(_mm_and_si128(direct, mean(SampleLightR)),
                                          _mm_andnot_si128(direct, kept)));
}
#endif

// The pixel rule of one record, inlined into the callers that shade the
// records pass 2 interpolates and traces.
[[gnu::always_inline]] inline uint32_t ShadeRecord(const SampleRecord& record) {
    const int32_t object = record.words[SampleObj];
    if (!ValidObject(object)) return 0;
    const ShadeSetup setup = SetupFor(object, record.words[SampleMirrObj]);
    switch (setup.mode) {
        case MirrorMode::Dark:
            return ShadeAs<MirrorMode::Dark>(setup, record);
        case MirrorMode::Mirror:
            return ShadeAs<MirrorMode::Mirror>(setup, record);
        default:
            return ShadeAs<MirrorMode::None>(setup, record);
    }
}

}  // namespace

uint32_t ShadeSampleRecord(const SampleRecord& record) {
    return ShadeRecord(record);
}

// The three fills of each size differ only in which corner words agree; the
// mirror mode follows from word 1 of the corners.
void TexBlockFill(int32_t column, int32_t row, int32_t pitch, uint32_t* frame) {
    FillBlock(column, row, pitch, frame);
}
void TexBlockFillDark(int32_t column, int32_t row, int32_t pitch, uint32_t* frame) {
    FillBlock(column, row, pitch, frame);
}
void TexBlockFillMirror(int32_t column, int32_t row, int32_t pitch, uint32_t* frame) {
    FillBlock(column, row, pitch, frame);
}
void TexBlockFillHalf(int32_t column, int32_t row, int32_t pitch, uint32_t* frame) {
    FillHalf(column, row, pitch, frame);
}
void TexBlockFillHalfDark(int32_t column, int32_t row, int32_t pitch, uint32_t* frame) {
    FillHalf(column, row, pitch, frame);
}
void TexBlockFillHalfMirror(int32_t column, int32_t row, int32_t pitch, uint32_t* frame) {
    FillHalf(column, row, pitch, frame);
}

void TexBlockFillCorners(const SampleRecord* const corners[4], int32_t column, int32_t row,
                         int32_t pitch, uint32_t* frame, bool half) {
    FillSized({corners[0], corners[1], corners[2], corners[3]}, column, row, pitch, frame, half);
}

void InterpolateTexel(int32_t object, int32_t mirrObject, uint32_t lightBits,
                      uint32_t mirrLightBits, int32_t pixel, uint32_t* frame, SampleRecord* target,
                      const SampleRecord* a, const SampleRecord* b) {
    if (!target || !a || !b) return;
    int32_t* w = target->words;
    w[SampleObj] = object;
    w[SampleMirrObj] = mirrObject;
    w[SampleLightBits] = static_cast<int32_t>(lightBits);
    w[SampleMirrLightBits] = static_cast<int32_t>(mirrLightBits);
#if defined(__SSE2__)
    AverageRecordWords(target, a, b, mirrObject >= 0);
#else
    AverageWords(target, a, b, kDirectWords);
    if (mirrObject >= 0) {
        AverageWords(target, a, b, kMirrorWords);
    }
#endif
    if (frame) frame[pixel] = ShadeRecord(*target);
}

void InterpolateMirrorTexel(int32_t mirrObject, uint32_t mirrLightBits, SampleRecord* target,
                            const SampleRecord* a, const SampleRecord* b) {
    if (!target || !a || !b) return;
    target->words[SampleMirrObj] = mirrObject;
    target->words[SampleMirrLightBits] = static_cast<int32_t>(mirrLightBits);
    if (mirrObject >= 0) {
        AverageWords(target, a, b, kMirrorWords);
    }
}

void ShadeGridPixel(int32_t pixel, uint32_t* frame) {
    const SampleRecord* record = CurrentRecord();
    if (record && frame) frame[pixel] = ShadeRecord(*record);
}

void ShadeTracedPixel(int32_t pixel, uint32_t* frame) {
    SampleRecord* record = CurrentRecord();
    if (!record) return;
    record->words[SampleObj] = RayVars.HitObj;
    record->words[SampleMirrObj] = RayVars.MirrHitObj;
    if (frame) frame[pixel] = ShadeRecord(*record);
}

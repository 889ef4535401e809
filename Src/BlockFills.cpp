// The texel and pixel rule of the render passes, and the fills that draw a
// whole block or sub-block from its four agreeing corner records.

#include <cstddef>
#include <cstdint>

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

template <MirrorMode kMode>
void FillLines(const Corners& k, const ShadeSetup& setup, uint32_t* first, int32_t pitch,
               int32_t cols, int32_t lines, int32_t colShift, int32_t lineShift) {
    if (cols == 4 && colShift == 2) {
        FillRows<kMode, 4>(k, setup, first, pitch, cols, lines, colShift, lineShift);
    } else if (cols == 2 && colShift == 1) {
        FillRows<kMode, 2>(k, setup, first, pitch, cols, lines, colShift, lineShift);
    } else {
        FillRows<kMode, 0>(k, setup, first, pitch, cols, lines, colShift, lineShift);
    }
}

void FillCorners(const Corners& k, int32_t column, int32_t row, int32_t pitch, uint32_t* frame,
                 int32_t cols, int32_t lines, int32_t colShift, int32_t lineShift) {
    if (!frame || cols <= 0 || lines <= 0) return;
    if (!k.tl || !k.tr || !k.bl || !k.br || !ValidObject(k.tl->words[SampleObj])) return;
    const ShadeSetup setup = SetupFor(k.tl->words[SampleObj], k.tl->words[SampleMirrObj]);
    uint32_t* first = frame + column + static_cast<ptrdiff_t>(row) * pitch;
    switch (setup.mode) {
        case MirrorMode::Dark:
            FillLines<MirrorMode::Dark>(k, setup, first, pitch, cols, lines, colShift, lineShift);
            break;
        case MirrorMode::Mirror:
            FillLines<MirrorMode::Mirror>(k, setup, first, pitch, cols, lines, colShift, lineShift);
            break;
        default:
            FillLines<MirrorMode::None>(k, setup, first, pitch, cols, lines, colShift, lineShift);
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

}  // namespace

uint32_t ShadeSampleRecord(const SampleRecord& record) {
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
    AverageWords(target, a, b, kDirectWords);
    if (mirrObject >= 0) {
        AverageWords(target, a, b, kMirrorWords);
    }
    if (frame) frame[pixel] = ShadeSampleRecord(*target);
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
    if (record && frame) frame[pixel] = ShadeSampleRecord(*record);
}

void ShadeTracedPixel(int32_t pixel, uint32_t* frame) {
    SampleRecord* record = CurrentRecord();
    if (!record) return;
    record->words[SampleObj] = RayVars.HitObj;
    record->words[SampleMirrObj] = RayVars.MirrHitObj;
    if (frame) frame[pixel] = ShadeSampleRecord(*record);
}

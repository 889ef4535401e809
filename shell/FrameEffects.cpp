/*
 * Changes a finished frame in place with one of a set of numbered effects: fades, zoom blur,
 * mosaic, glow, outlines, jitter and blends. RunFrameEffect finds the entry in a timeline and
 * ApplyFrameEffect picks the pass by its code. Passes that read other pixels than the one they
 * write first copy the frame into a packed work frame, so they do not read their own output; the
 * motion blend keeps its work frame from call to call instead. The box sums and the glow table
 * live in shared static storage, so two such passes cannot run at once. Codes 11 and 12 draw
 * nothing and switch render settings.
 */
#include "FrameEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "AntiAliasing.h"
#include "EngineGlobals.h"
#include "PixelPasses.h"
#include "Random.h"

namespace {

constexpr uint32_t kMaskColour = 0x3F2F1F;
constexpr uint32_t kOutlineWhite = 0xFFFFFF;
constexpr int32_t kZoomPasses = 4;
constexpr int32_t kJitterTableSize = 393;
constexpr int32_t kJitterStepA = 13;
// Stepping 334 forward in a table of 393 is the same as stepping 59 back. Neither 13 nor 334
// shares a factor with 393, so each index visits the whole table before it repeats.
constexpr int32_t kJitterStepB = kJitterTableSize - 59;
// A box sum is divided by 8, so 2048 would give 256, the first value that does not fit a channel.
constexpr int32_t kGlowSaturation = 2'048;
constexpr uint32_t kSampleGreys[8] = {0x2F2F2F, 0x4F4F4F, 0x6F6F6F, 0x8F8F8F,
                                      0xAFAFAF, 0xCFCFCF, 0xEFEFEF, 0xFFFFFF};

inline int32_t Red(uint32_t p) {
    return static_cast<int32_t>((p >> 16) & 0xFF);
}
inline int32_t Green(uint32_t p) {
    return static_cast<int32_t>((p >> 8) & 0xFF);
}
inline int32_t Blue(uint32_t p) {
    return static_cast<int32_t>(p & 0xFF);
}
// Does not mask or clamp: each channel must be 0 to 255 already, or it spills into its neighbour.
inline uint32_t Pack(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}
inline int32_t Clamp255(int32_t v) {
    return std::clamp(v, 0, 255);
}
// The multiplication copies the level into all three channels, so 0x40 becomes 0x404040.
inline uint32_t Grey(int32_t level) {
    return static_cast<uint32_t>(Clamp255(level)) * 0x010101u;
}

// Copies the area into the work frame, packed.
bool CopyToWork(const PixelArea& area, const WorkFrame& work) {
    // Work rows follow one another at area.width, whatever the pitch of the frame. On false
    // nothing was copied, and the callers leave the frame as it is.
    if (area.Empty() || !work.Holds(area.width, area.height)) return false;
    for (int32_t y = 0; y < area.height; ++y) {
        std::memcpy(work.pixels + static_cast<ptrdiff_t>(y) * area.width, area.Row(y),
                    static_cast<size_t>(area.width) * sizeof(uint32_t));
    }
    return true;
}

// The first word of a record is the object id. Sample rows are exactly width records long, with no
// separate pitch.
int32_t SampleId(const SampleRecord* samples, int32_t width, int32_t x, int32_t y) {
    return samples[static_cast<ptrdiff_t>(y) * width + x].words[0];
}

// Object ids that differ from the pixel's among its four neighbours.
int32_t DifferingNeighbours(const SampleRecord* samples, int32_t width, int32_t x, int32_t y) {
    // The result is 0 to 4. The pixel needs a neighbour on each side, which EdgeOutline ensures by
    // keeping two pixels away from the borders.
    const int32_t id = SampleId(samples, width, x, y);
    return (SampleId(samples, width, x, y - 1) != id) + (SampleId(samples, width, x, y + 1) != id) +
           (SampleId(samples, width, x - 1, y) != id) + (SampleId(samples, width, x + 1, y) != id);
}

// Applies the colour once for each differing neighbour: a channel of 40 with two differing
// neighbours hands op 80. The ids come from the samples and not from the frame, so writing in
// place does not disturb later comparisons.
template <typename ChannelOp>
void EdgeOutline(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 const SampleRecord* samples, int32_t blockWidth, int32_t blockHeight,
                 int32_t width, int32_t height, uint32_t colour, ChannelOp op) {
    if (!frame || !samples) return;
    const int32_t left = std::max(x0, 2);
    // The block size is left out at the right and bottom as well. With width 640 and blocks of 4,
    // the last column treated is 633.
    const int32_t right = std::min(x1, width - std::max(blockWidth, 0) - 2);
    const int32_t top = std::max(y0, 2);
    const int32_t bottom = std::min(y1, height - std::max(blockHeight, 0) - 2);
    const int32_t cr = Red(colour), cg = Green(colour), cb = Blue(colour);
    for (int32_t y = top; y < bottom; ++y) {
        uint32_t* row = frame + static_cast<ptrdiff_t>(y) * pitch;
        for (int32_t x = left; x < right; ++x) {
            const int32_t n = DifferingNeighbours(samples, width, x, y);
            if (n == 0) continue;
            const uint32_t p = row[x];
            row[x] = Pack(op(Red(p), n * cr), op(Green(p), n * cg), op(Blue(p), n * cb));
        }
    }
}

// Per channel sums over the 3 x 3 neighbourhood of every pixel of the copy
// in the work frame (coordinates held inside the area), after a transform
// of each channel value: rows are transformed once, summed down three rows,
// then across three columns.
struct ChannelRow {
    // The rows have a fixed length, so whoever calls ForBoxSums has to reject areas wider than
    // kMaxScreenWidth first.
    std::array<int32_t, kMaxScreenWidth> c[3];
};
struct BoxScratch {
    ChannelRow rows[3];   // transformed: above, at and below the current row
    ChannelRow vertical;  // their sums
};
// One shared instance. Each ForBoxSums call refills it, and nothing in it is meant to last between
// calls.
BoxScratch g_box;

template <typename Transform>
void TransformRow(const uint32_t* pixels, int32_t width, Transform t, ChannelRow& out) {
    for (int32_t x = 0; x < width; ++x) {
        out.c[0][x] = t(Red(pixels[x]));
        out.c[1][x] = t(Green(pixels[x]));
        out.c[2][x] = t(Blue(pixels[x]));
    }
}

// Calls emit(x, y, box sums r, g, b, the copy's pixel) for every pixel.
template <typename Transform, typename Emit>
void ForBoxSums(const PixelArea& area, const WorkFrame& work, Transform t, Emit emit) {
    const int32_t w = area.width, h = area.height;
    auto copyRow = [&](int32_t y) { return work.pixels + static_cast<ptrdiff_t>(y) * w; };
    ChannelRow* up = &g_box.rows[0];
    ChannelRow* now = &g_box.rows[1];
    ChannelRow* down = &g_box.rows[2];
    // The first row also stands in for the missing row above it, and the last row for the one
    // below. With the same rule for columns, the top left pixel counts four times in its own sum
    // of nine.
    TransformRow(copyRow(0), w, t, *now);
    *up = *now;
    for (int32_t y = 0; y < h; ++y) {
        if (y + 1 < h) {
            TransformRow(copyRow(y + 1), w, t, *down);
        } else {
            *down = *now;
        }
        ChannelRow& v = g_box.vertical;
        for (int k = 0; k < 3; ++k) {
            // Summing down first lets neighbouring pixels share the work: a box is then three
            // column sums instead of nine values.
            for (int32_t x = 0; x < w; ++x) v.c[k][x] = up->c[k][x] + now->c[k][x] + down->c[k][x];
        }
        const uint32_t* centre = copyRow(y);
        for (int32_t x = 0; x < w; ++x) {
            // At the left and right borders the missing column is replaced by the border column
            // itself.
            const int32_t l = x > 0 ? x - 1 : 0, r = x + 1 < w ? x + 1 : w - 1;
            emit(x, y, v.c[0][l] + v.c[0][x] + v.c[0][r], v.c[1][l] + v.c[1][x] + v.c[1][r],
                 v.c[2][l] + v.c[2][x] + v.c[2][r], centre[x]);
        }
        // Moves the window down one row by swapping pointers, so each row is transformed once. The
        // old upper row becomes the space for the next lower one.
        ChannelRow* spare = up;
        up = now;
        now = down;
        down = spare;
    }
}

template <typename Combine>
void ZoomBlur(const PixelArea& area, const SourceRect& source, const WorkFrame& work,
              Combine combine) {
    // This also rejects an empty area, which the divisions below depend on.
    if (!CopyToWork(area, work)) return;
    // Source positions are in 1/65536 of a pixel. A source 638 pixels wide spread over 640 columns
    // gives a step of 65331, slightly under one pixel.
    const int64_t stepX = (source.x1 - source.x0) / area.width;
    const int64_t stepY = (source.y1 - source.y0) / area.height;
    int64_t sy = source.y0;
    for (int32_t y = 0; y < area.height; ++y, sy += stepY) {
        // Takes the pixel the position falls in, without interpolation. The clamp keeps the read
        // inside the copy for a rectangle that reaches past it.
        const auto row = static_cast<int32_t>(std::clamp<int64_t>(sy >> 16, 0, area.height - 1));
        const uint32_t* from = work.pixels + static_cast<ptrdiff_t>(row) * area.width;
        uint32_t* to = area.Row(y);
        int64_t sx = source.x0;
        for (int32_t x = 0; x < area.width; ++x, sx += stepX) {
            const auto column =
                static_cast<int32_t>(std::clamp<int64_t>(sx >> 16, 0, area.width - 1));
            to[x] = combine(to[x], from[column]);
        }
    }
}

// Averages three channels at once, rounding down. Halving drops the low bits, and the last term
// restores one where both were set: 255 with 255 gives 127 + 127 + 1 = 255.
inline uint32_t Average(uint32_t a, uint32_t b) {
    return ((a >> 1) & 0x7F7F7F) + ((b >> 1) & 0x7F7F7F) + (a & b & 0x010101);
}

inline uint32_t AddThreeSixteenths(uint32_t p, uint32_t s) {
    if ((s & 0xFFFFFF) == 0) return p;
    // An eighth plus a sixteenth makes three sixteenths, each part rounded down: 255 adds 31 + 15
    // = 46, and anything below 8 adds nothing.
    auto part = [](int32_t c) { return (c >> 3) + (c >> 4); };
    return Pack(std::min(Red(p) + part(Red(s)), 255), std::min(Green(p) + part(Green(s)), 255),
                std::min(Blue(p) + part(Blue(s)), 255));
}

// Replaces a 4 x 4 block by a grey tile with a brighter 2 x 2 middle. The sum is finished before
// the first write, since the tile overwrites the pixels it was made from.
void GreyBlock(uint32_t* frame, int32_t pitch, int32_t x, int32_t y) {
    int32_t sum = 0;
    for (int32_t dy = 0; dy < 4; ++dy) {
        const uint32_t* row = frame + static_cast<ptrdiff_t>(y + dy) * pitch + x;
        for (int32_t dx = 0; dx < 4; ++dx) sum += Red(row[dx]) + 2 * Green(row[dx]) + Blue(row[dx]);
    }
    // The weights 1, 2, 1 add up to 4 and there are 16 pixels, hence 64. A white block has level
    // 255, which gives 127 in the middle and 63 on the ring.
    const int32_t level = sum / 64;
    const uint32_t inner = Grey(level / 2);
    const uint32_t ring = Grey(level / 4);
    for (int32_t dy = 0; dy < 4; ++dy) {
        uint32_t* row = frame + static_cast<ptrdiff_t>(y + dy) * pitch + x;
        for (int32_t dx = 0; dx < 4; ++dx) {
            const bool isInner = dx >= 1 && dx <= 2 && dy >= 1 && dy <= 2;
            row[dx] = isInner ? inner : ring;
        }
    }
}

struct GlowTable {
    int32_t p = 0;
    bool filled = false;
    int32_t t[256] = {};
};

// Keeps the table of the latest p and rebuilds it when p changes. The reference points at that one
// table, so a call with another p changes what earlier callers hold.
const GlowTable& GlowTableFor(int32_t p) {
    static GlowTable table;
    if (!table.filled || table.p != p) {
        for (int32_t i = 0; i < 256; ++i) {
            const double x = i / 256.0;
            // The curve lifts bright values more than dark ones. With p = 64, level 128 gives (0.5
            // + 0.284) * 255.99, stored as 200; with p = 0 it gives 127.
            const double value = (x + p * (std::exp(x * x) - 1.0) / 64.0) * 255.99;
            // The limit keeps the conversion valid for extreme p, and nine such values still fit a
            // 32-bit sum.
            table.t[i] = static_cast<int32_t>(std::clamp(value, -1.0e6, 1.0e6));
        }
        table.p = p;
        table.filled = true;
    }
    return table;
}

// Nine values divided by 8 brighten even a flat area: a table value of 100 gives 900 >> 3 = 112.
// Negative sums, which a negative p can cause, end at 0.
inline int32_t GlowChannel(int32_t sum) {
    return sum >= kGlowSaturation ? 255 : std::max(sum >> 3, 0);
}

// Rows 0 .. lastRow and columns 0 .. lastColumn (inclusive) of the area.
template <typename PixelOp>
void ForArea(const PixelArea& area, int32_t lastColumn, int32_t lastRow, PixelOp op) {
    if (area.Empty()) return;
    // The limits are held to the area's size. A negative limit, as with a very small frame, makes
    // the loops do nothing.
    lastColumn = std::min(lastColumn, area.width - 1);
    lastRow = std::min(lastRow, area.height - 1);
    for (int32_t y = 0; y <= lastRow; ++y) {
        uint32_t* row = area.Row(y);
        for (int32_t x = 0; x <= lastColumn; ++x) row[x] = op(row[x]);
    }
}

// The bits are independent, so 5 switches shadows and both volumetric settings. The change stays
// in Config until something sets it again. A depthoffield of 1 means one pass in
// DepthOfFieldBlock.
void SwitchSettings(int32_t bits, int32_t value) {
    if (bits & 1) Config.shadows = value;
    if (bits & 2) Config.reflection = value;
    if (bits & 4) Config.volumetric = Config.volumirror = value;
    if (bits & 8) Config.depthoffield = value;
}

// --- the effects by code -----------------------------------------------------

PixelArea RenderArea(const EffectArea& a) {
    return {a.target, a.pitch, a.renderWidth, a.renderHeight};
}

FrameTarget RenderTarget(const EffectArea& a) {
    return {a.target, a.pitch, a.renderWidth, a.renderHeight};
}

// The sample buffer, when it covers the render area.
SampleRecord* RenderSamples(const EffectArea& a) {
    if (!Buffers.Allocated() || a.renderWidth < 1 || a.renderHeight < 1) return nullptr;
    // A render area larger than the buffers gives null, and SampleEffect then leaves the frame
    // unchanged.
    if (a.renderWidth > Buffers.width || a.renderHeight > Buffers.height) return nullptr;
    return Buffers.SampleBuffer.get();
}

void ZoomPasses(const EffectArea& a, int32_t p, bool add) {
    const PixelArea area = RenderArea(a);
    if (area.Empty()) return;
    const WorkFrame work = EffectWorkFrame(0);
    for (int32_t k = 1; k <= kZoomPasses; ++k) {
        // The zoom grows with each pass: p = 10 gives 6, 12, 18 and 24. Each pass copies the frame
        // anew, so it blurs the result of the one before. The clamp keeps the conversion to an
        // integer in range.
        const auto z =
            static_cast<int32_t>(std::clamp(k * static_cast<double>(p) * 0.6, -1e9, 1e9));
        const SourceRect source = ZoomSource(area.width, area.height, z);
        if (add) {
            ZoomBlurAdd(area, source, work);
        } else {
            ZoomBlurAverage(area, source, work);
        }
    }
}

void BandMosaic(const EffectArea& a) {
    // Rows are counted from the top of the screen here, because the mosaic starts at a.origin and
    // not at a.target. A band of 240 on a screen of 480 covers rows 120 to 359.
    const int32_t top = Config.screenhalf != 0 ? (a.screenHeight - a.bandHeight) / 2 : 0;
    const int32_t bottom = std::min(top + a.bandHeight, a.screenHeight);
    GreyMosaic(a.origin, a.pitch, 0, std::max(top, 0), a.modeWidth, bottom);
}

// Codes 5 to 8: the object outlines of the sample buffer.
void SampleEffect(const EffectArea& a, int32_t code, int32_t p) {
    SampleRecord* samples = RenderSamples(a);
    const PixelArea area = RenderArea(a);
    if (!samples || area.Empty()) return;
    const int32_t g = Config.gridsize;
    const int32_t w = area.width, h = area.height;
    // The records between grid points get their ids here. The outlines compare neighbouring
    // records, so this has to come before all four codes.
    FillGridBlocks(area.pixels, area.pitch, 0, 0, w, h, samples, g, g, w);
    switch (code) {
        case 5:
            ShowSampleIds(area, samples);
            // Subtracting white takes 255 for a single differing neighbour, so every outline pixel
            // turns black on the grey areas.
            SubEdgeOutline(area.pixels, area.pitch, 0, 0, w, h, samples, g, g, w, h, kOutlineWhite);
            break;
        case 6:
            AddEdgeOutline(area.pixels, area.pitch, 0, 0, w, h, samples, g, g, w, h,
                           OutlineColour(p));
            break;
        case 7:
            AntiAliasIdEdges(area.pixels, area.pitch, 0, 0, w, h, samples, g, g, w, h, kMaskColour);
            break;
        case 8:
            // Blackens the picture so that the outlines stand alone. With w = 640 and g = 4,
            // columns 0 to 635 are cleared, which covers the outline's reach up to column 633.
            ForArea(area, w - g - 1, h - g - 1, [](uint32_t) { return 0u; });
            AddEdgeOutline(area.pixels, area.pitch, 0, 0, w, h, samples, g, g, w, h,
                           OutlineColour(p));
            break;
        default:
            break;
    }
}

}  // namespace

WorkFrame EffectWorkFrame(int index) {
    // An index out of range or a frame that was not allocated gives an empty work frame.
    if (index < 0 || index >= kEffectFrameCount || !Buffers.EffectFrames[index]) return {};
    // Capacity is counted in pixels of the allocated screen size. Rows are packed, so an area of
    // another shape fits as long as its pixel count does.
    const size_t capacity =
        static_cast<size_t>(Buffers.screenWidth) * static_cast<size_t>(Buffers.screenHeight);
    return {Buffers.EffectFrames[index].get(), capacity};
}

uint32_t OutlineColour(int32_t p) {
    // A negative p counts as 0 and gives black, which adds no visible outline. The products are
    // 64-bit, so a large p saturates at 255 and does not overflow; p = 256 gives 0x1F2F3F.
    const int64_t m = std::max(p, 0);
    return Pack(static_cast<int32_t>(std::min<int64_t>((31 * m) >> 8, 255)),
                static_cast<int32_t>(std::min<int64_t>((47 * m) >> 8, 255)),
                static_cast<int32_t>(std::min<int64_t>((63 * m) >> 8, 255)));
}

void AddEdgeOutline(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    const SampleRecord* samples, int32_t blockWidth, int32_t blockHeight,
                    int32_t width, int32_t height, uint32_t colour) {
    EdgeOutline(frame, pitch, x0, y0, x1, y1, samples, blockWidth, blockHeight, width, height,
                colour, [](int32_t c, int32_t add) { return std::min(c + add, 255); });
}

void SubEdgeOutline(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    const SampleRecord* samples, int32_t blockWidth, int32_t blockHeight,
                    int32_t width, int32_t height, uint32_t colour) {
    EdgeOutline(frame, pitch, x0, y0, x1, y1, samples, blockWidth, blockHeight, width, height,
                colour, [](int32_t c, int32_t sub) { return std::max(c - sub, 0); });
}

void ShowSampleIds(const PixelArea& area, const SampleRecord* samples) {
    if (area.Empty() || !samples) return;
    for (int32_t y = 0; y < area.height; ++y) {
        uint32_t* row = area.Row(y);
        for (int32_t x = 0; x < area.width; ++x) {
            const int32_t id = SampleId(samples, area.width, x, y);
            // A negative id leaves the pixel as it was. Ids eight apart share a grey: 11 & 7 is 3,
            // so 3 and 11 both show 0x8F8F8F.
            if (id >= 0) row[x] = kSampleGreys[id & 7];
        }
    }
}

SourceRect ZoomSource(int32_t width, int32_t height, int32_t z) {
    const int64_t w = int64_t{std::max(width, 1)} << 16;
    const int64_t h = int64_t{std::max(height, 1)} << 16;
    // Each inset leaves at least one pixel between the two sides.
    const int64_t insetX = std::clamp<int64_t>(int64_t{z} * 4'096, 0, (w - 65'536) / 2);
    // One unit of z trims 2304 / 65536 of a pixel at top and bottom, against 1/16 at the sides, a
    // ratio of 9 to 16. A z of 16 trims one pixel at each side; a negative z trims nothing.
    const int64_t insetY = std::clamp<int64_t>(int64_t{z} * 9 * 256, 0, (h - 65'536) / 2);
    return {insetX, insetY, w - insetX, h - insetY};
}

void ZoomBlurAverage(const PixelArea& area, const SourceRect& source, const WorkFrame& work) {
    ZoomBlur(area, source, work, Average);
}

void ZoomBlurAdd(const PixelArea& area, const SourceRect& source, const WorkFrame& work) {
    ZoomBlur(area, source, work, AddThreeSixteenths);
}

void GreyMosaic(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!frame) return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    // Only whole blocks are drawn. With x from 0 to 642 the last block starts at 636, and columns
    // 640 and 641 keep their pixels.
    for (int32_t y = y0; y + 4 <= y1; y += 4) {
        for (int32_t x = x0; x + 4 <= x1; x += 4) GreyBlock(frame, pitch, x, y);
    }
}

void GlowFrame(const PixelArea& area, int32_t p, const WorkFrame& work) {
    // The width check protects the fixed rows of the box scratch. A failed copy also ends here,
    // before the glow table is built.
    if (area.width > kMaxScreenWidth || !CopyToWork(area, work)) return;
    const int32_t* t = GlowTableFor(p).t;
    ForBoxSums(
        area, work, [t](int32_t c) { return t[c]; },
        [&area](int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, uint32_t) {
            area.Row(y)[x] = Pack(GlowChannel(r), GlowChannel(g), GlowChannel(b));
        });
}

void MotionBlend(const PixelArea& area, int32_t f, const WorkFrame& history) {
    if (area.Empty() || !history.Holds(area.width, area.height)) return;
    f = std::clamp(f, 0, 256);
    // The weights f and g add up to 256, so the shift by 8 restores the range. With f = 192, an
    // old 100 and a new 200 give (19200 + 12800) >> 8 = 125.
    const int32_t g = 256 - f;
    for (int32_t y = 0; y < area.height; ++y) {
        uint32_t* row = area.Row(y);
        uint32_t* previous = history.pixels + static_cast<ptrdiff_t>(y) * area.width;
        for (int32_t x = 0; x < area.width; ++x) {
            const uint32_t old = previous[x], now = row[x];
            const uint32_t out =
                Pack((f * Red(old) + g * Red(now)) >> 8, (f * Green(old) + g * Green(now)) >> 8,
                     (f * Blue(old) + g * Blue(now)) >> 8);
            // The result goes to the screen and to the history, so older frames fade step by step.
            // With f = 0 the history just takes the new frame; with 256 the frame shows the
            // unchanged history.
            row[x] = previous[x] = out;
        }
    }
}

void JitterFrame(const PixelArea& area, int32_t d, const WorkFrame& work) {
    if (d < 1 || !CopyToWork(area, work)) return;
    int32_t offsets[kJitterTableSize];
    const int64_t range = int64_t{2} * d;
    // Offsets run from -d to d - 1, so d = 3 gives -3 to 2. They are drawn again in every call,
    // which makes the pattern change from frame to frame.
    for (int32_t& o : offsets) o = static_cast<int32_t>(Rand15() % range - d);
    int32_t a = 0, b = 0;
    for (int32_t y = 0; y < area.height; ++y) {
        uint32_t* row = area.Row(y);
        for (int32_t x = 0; x < area.width; ++x) {
            const int64_t sx = int64_t{x} + offsets[a];
            const int64_t sy = int64_t{y} + offsets[b];
            a = (a + kJitterStepA) % kJitterTableSize;
            b = (b + kJitterStepB) % kJitterTableSize;
            // Positions outside the area turn black; they are not moved to the nearest edge.
            const bool inside = sx >= 0 && sy >= 0 && sx < area.width && sy < area.height;
            row[x] = inside ? work.pixels[sy * area.width + sx] : 0u;
        }
    }
}

void BlurCrossfade(const PixelArea& area, int32_t a, const WorkFrame& work) {
    if (area.width > kMaxScreenWidth || !CopyToWork(area, work)) return;
    a = std::clamp(a, 0, 255);
    // The weights add up to 256, so a flat area keeps its value: (255c + c) >> 8 is c for a = 0.
    // At a = 255 the pixel is wholly the average of its eight neighbours.
    const int32_t keep = 255 - a, mix = a + 1;
    ForBoxSums(
        area, work, [](int32_t c) { return c; },
        [&](int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, uint32_t c) {
            // The eight neighbours: the box without its centre.
            r -= Red(c);
            g -= Green(c);
            b -= Blue(c);
            area.Row(y)[x] =
                Pack((keep * Red(c) + mix * (r >> 3)) >> 8, (keep * Green(c) + mix * (g >> 3)) >> 8,
                     (keep * Blue(c) + mix * (b >> 3)) >> 8);
        });
}

// Of the two values in an entry, codes 1 and 2 read the intensity and code 4 reads neither; the
// other codes handled here take param. An unknown code changes nothing.
void ApplyFrameEffect(const EffectArea& a, const EffectEntry& effect) {
    const int32_t i = effect.intensity, p = effect.param;
    const int32_t w = a.renderWidth, h = a.renderHeight;
    switch (effect.code) {
        case 1:
            FadeBrighten(RenderTarget(a), 0, 0, w - 5, h - 5, i);
            break;
        case 2:
            FadeDarken(RenderTarget(a), 0, 0, w - 5, h - 5, i);
            break;
        case 3:
            ZoomPasses(a, p, false);
            break;
        case 4:
            BandMosaic(a);
            break;
        case 5:
        case 6:
        case 7:
        case 8:
            SampleEffect(a, effect.code, p);
            break;
        case 9:
            ZoomPasses(a, p, true);
            break;
        case 10:
            GlowFrame(RenderArea(a), p, EffectWorkFrame(0));
            break;
        case 11:
            SwitchSettings(p, 1);
            break;
        case 12:
            SwitchSettings(p, 0);
            break;
        case 13:
            // The grey level is masked with p, which can cut it to a few steps: 0xC0 leaves 0, 64,
            // 128 and 192. The limits are inclusive, so the last two columns and the last three
            // rows stay as they are.
            ForArea(RenderArea(a), w - 3, h - 4,
                    [p](uint32_t c) { return Grey(((Red(c) + 2 * Green(c) + Blue(c)) >> 2) & p); });
            break;
        case 14: {
            // The mask byte is repeated for each channel: 0xF0 becomes 0xF0F0F0 and leaves 16
            // steps per channel.
            const uint32_t mask = static_cast<uint32_t>(p & 0xFF) * 0x010101u;
            ForArea(RenderArea(a), w - 3, h - 4, [mask](uint32_t c) { return c & mask; });
            break;
        }
        case 16:
            // The history has its own frame, number 2. The copying passes overwrite frame 0, so
            // sharing that one would lose the blended past.
            MotionBlend(RenderArea(a), p, EffectWorkFrame(2));
            break;
        case 17:
            JitterFrame(RenderArea(a), p, EffectWorkFrame(0));
            break;
        case 18:
            BlurCrossfade(RenderArea(a), p, EffectWorkFrame(0));
            break;
        default:  // 0, and 15 (the camera shake belongs to the scene motion)
            break;
    }
}

void RunFrameEffect(const EffectArea& area, int32_t entry, EffectList list) {
    ApplyFrameEffect(area, EffectAt(Timelines, list, entry));
}

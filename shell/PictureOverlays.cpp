/*
 * Draws the timed overlays of the effects script. RunPictureOverlay looks up a list entry, and
 * ApplyPictureOverlay picks the effect by its type and passes the entry's ramp on as the strength.
 * Adding and blending share ForCentredTexels, while the glow builds a mask first and the fire
 * works on the render band instead of a picture. Glow and fire use work frames as scratch space,
 * test that their area fits before writing, and keep nothing there for the next frame.
 */
#include "PictureOverlays.h"

#include <algorithm>
#include <array>

#include "DataPools.h"
#include "EngineGlobals.h"
#include "PictureDrawing.h"
#include "Random.h"
#include "raymoveprimitive.h"

namespace {

// Columns the glow of a picture may reach beyond its right edge.
constexpr int32_t kGlowReach = 64;
// Heat of the fuel row below the fire: mostly hot, now and then a cool spot.
constexpr int32_t kFuelHot = 255;
constexpr int32_t kFuelCool = 64;
// Heat stored where the spark rule finds no bit of 0x89 set.
constexpr uint32_t kEmberHeat = 80;

inline int32_t Red5(uint16_t t) {
    return t >> 11;
}
inline int32_t Green6(uint16_t t) {
    return (t >> 5) & 0x3F;
}
inline int32_t Blue5(uint16_t t) {
    return t & 0x1F;
}
inline int32_t Channel(uint32_t p, int shift) {
    return static_cast<int32_t>((p >> shift) & 0xFF);
}
// Each channel must already be 0..255. Nothing is masked here, so a larger or negative value would
// spill into its neighbours; the callers clamp or shift first.
inline uint32_t Pack(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

// (old x (255 - alpha) + colour x alpha) >> 8 per channel.
inline uint32_t Blend(uint32_t old, uint32_t colour, int32_t alpha) {
    // The weights add up to 255 but the shift divides by 256, so even alpha 0 takes an old value
    // of 200 to 51000 >> 8 = 199. The glow and fire loops therefore test alpha > 0 to leave a
    // pixel as it is.
    const int32_t keep = 255 - alpha;
    return Pack((Channel(old, 16) * keep + Channel(colour, 16) * alpha) >> 8,
                (Channel(old, 8) * keep + Channel(colour, 8) * alpha) >> 8,
                (Channel(old, 0) * keep + Channel(colour, 0) * alpha) >> 8);
}

// Top left corner of a centred picture. x and y count only when ok is true.
struct Placement {
    int32_t x = 0;
    int32_t y = 0;
    bool ok = false;
};

Placement Centred(const FrameTarget& screen, const PictureHeader* picture) {
    if (!screen.pixels || !picture || picture->width < 1 || picture->height < 1) return {};
    if (picture->width > screen.screenWidth || picture->height > screen.screenHeight) return {};
    return {(screen.screenWidth - picture->width) / 2, (screen.screenHeight - picture->height) / 2,
            true};
}

// Calls op(pixel, texel) for every non-zero texel of a centred picture.
template <typename TexelOp>
void ForCentredTexels(const FrameTarget& screen, const PictureHeader* picture, TexelOp op) {
    // Centred refuses a picture larger than the screen, so the loops below need no clipping.
    const Placement at = Centred(screen, picture);
    if (!at.ok) return;
    const uint16_t* texels = PicturePixels16(picture);
    for (int32_t y = 0; y < picture->height; ++y) {
        uint32_t* row = screen.pixels + static_cast<ptrdiff_t>(at.y + y) * screen.pitch + at.x;
        const uint16_t* source = texels + static_cast<ptrdiff_t>(y) * picture->width;
        for (int32_t x = 0; x < picture->width; ++x) {
            if (source[x] != 0) row[x] = op(row[x], source[x]);
        }
    }
}

// The mask of a picture spread over `width` columns: a column passes half of
// each value, less a random decay, to the next column one row up and one row
// down.
void SpreadGlow(uint32_t* mask, int32_t width, int32_t height, int32_t maxDecay) {
    // Going left to right, a column has received all its glow before it passes any on, so light
    // can cross many columns in one call. The last column only receives.
    for (int32_t x = 0; x + 1 < width; ++x) {
        for (int32_t y = 0; y < height; ++y) {
            const auto v = static_cast<int32_t>(mask[static_cast<ptrdiff_t>(y) * width + x]);
            // maxDecay is a divisor and must not be 0; GlowPicture passes 8 or more.
            const int32_t decay = 1 + Rand15() % maxDecay;
            if (v <= decay) continue;
            // A mask value of 252 with a decay of 8 gives 122 to each of the two cells.
            const auto add = static_cast<uint32_t>((v - decay) >> 1);
            for (int32_t ny : {y - 1, y + 1}) {
                if (ny < 0 || ny >= height) continue;
                uint32_t& target = mask[static_cast<ptrdiff_t>(ny) * width + x + 1];
                // The cap keeps each mask value within one byte, which GlowPicture needs when it
                // turns the value into a grey.
                target = std::min<uint32_t>(target + add, 255);
            }
        }
    }
}

inline int32_t FireRandom() {
    // The remainder of a negative number is negative in C++: -5 % 12 is -5 and becomes 7, so the
    // result stays in 0..11.
    const int32_t r = NextRandom() % 12;
    return r < 0 ? r + 12 : r;
}

inline uint32_t Heat(uint32_t word) {
    return word & 0xFF;
}

// One row of the heat field from the row below it (or from the fuel).
void BurnRow(uint32_t* row, const uint32_t* below, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        const auto left = static_cast<int32_t>(Heat(below[std::max(x - 1, 0)]));
        const auto centre = static_cast<int32_t>(Heat(below[x]));
        const auto right = static_cast<int32_t>(Heat(below[std::min(x + 1, width - 1)]));
        // The cells below are weighted 1, 2, 1 and the average moves by -7 to +4. Three cells of
        // 255 with a random 0 give 248; with a random 11 they give 259, cut to 255.
        const int32_t v = std::clamp(FireRandom() + ((left + 2 * centre + right) >> 2) - 7, 0, 255);
        const auto u = static_cast<uint32_t>(v);
        // The extra term only fills bits 8 and up, which Heat masks off. 200 (0xC8) has bit 0x80
        // set, is stored as 0xBBC8 and reads back as 200; 100 (0x64) has none of the three bits
        // and becomes 80.
        row[x] = (u & 0x89) != 0 ? u + ((240 * u) & 0xFF00) : kEmberHeat;
    }
}

FrameTarget OverlayScreen(const EffectArea& a) {
    return {a.origin, a.pitch, a.screenWidth, a.screenHeight};
}

void BandFire(const EffectArea& a, int32_t intensity) {
    // Rows are counted from a.origin, the top of the screen, and not from a.target, which may
    // already point at the band. A band of 240 rows on a screen of 480 burns in rows 120 to 359.
    const int32_t top = Config.screenhalf != 0 ? (a.screenHeight - a.bandHeight) / 2 : 0;
    const int32_t bottom = std::min(top + a.bandHeight, a.screenHeight);
    FireEffect(a.origin, a.pitch, 0, std::max(top, 0), std::min(a.modeWidth, a.screenWidth), bottom,
               intensity, EffectWorkFrame(0), EffectWorkFrame(1));
}

}  // namespace

void AddPicture(const FrameTarget& screen, const PictureHeader* picture, int32_t intensity) {
    // 256 stands for full strength: a red5 of 31 then adds (256 * 31) >> 5 = 248. A negative
    // intensity counts as 0 and changes no pixel.
    const int32_t i = std::clamp(intensity, 0, 256);
    ForCentredTexels(screen, picture, [i](uint32_t p, uint16_t t) {
        return Pack(std::min(Channel(p, 16) + ((i * Red5(t)) >> 5), 255),
                    std::min(Channel(p, 8) + ((i * Green6(t)) >> 6), 255),
                    std::min(Channel(p, 0) + ((i * Blue5(t)) >> 5), 255));
    });
}

void BlendPicture(const FrameTarget& screen, const PictureHeader* picture, int32_t intensity) {
    const int32_t i = std::clamp(intensity, 0, 256);
    ForCentredTexels(screen, picture, [i](uint32_t p, uint16_t t) {
        // The texel's own brightness is its alpha, so dark texels let the frame show through.
        // White at full strength gives 124 + 63 + 62 = 249.
        const int32_t alpha = std::min((i * (4 * Red5(t) + Green6(t) + 2 * Blue5(t))) >> 8, 255);
        return Blend(p, ExpandTexel(t), alpha);
    });
}

void GlowPicture(const FrameTarget& screen, const PictureHeader* picture, int32_t intensity,
                 const WorkFrame& mask) {
    const Placement at = Centred(screen, picture);
    if (!at.ok) return;
    const int32_t i = std::clamp(intensity, 0, 256);
    // The extra columns give the glow room to run out, as far as the screen allows: a 600 wide
    // picture on 640 columns starts at 20, and w is 620, not 664. Since the picture is centred, w
    // is at least its width.
    const int32_t w = std::min<int32_t>(picture->width + kGlowReach, screen.screenWidth - at.x);
    const int32_t h = picture->height;
    if (!mask.Holds(w, h)) return;
    std::fill(mask.pixels, mask.pixels + static_cast<ptrdiff_t>(w) * h, 0u);
    const uint16_t* texels = PicturePixels16(picture);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < picture->width; ++x) {
            // The shift and mask pick the green channel: texel bits 5 to 10 land in bits 2 to 7,
            // so the mask starts at four times green6, at most 252.
            mask.pixels[static_cast<ptrdiff_t>(y) * w + x] =
                (texels[static_cast<ptrdiff_t>(y) * picture->width + x] >> 3) & 0xFC;
        }
    }
    // The brighter the overlay, the farther its glow reaches.
    const int32_t spread = Rand15() % (2 * (i >> 2) * 15 + 1);
    // At i = 256 the divisor above is 1921, so a spread of 1920 gives 64 - 60 = 4, raised to 8. At
    // i = 0 the + 1 keeps the divisor from being 0, the spread is 0 and the decay bound is 64.
    SpreadGlow(mask.pixels, w, h, std::max(8, 64 - spread / 32));
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = screen.pixels + static_cast<ptrdiff_t>(at.y + y) * screen.pitch + at.x;
        const uint32_t* values = mask.pixels + static_cast<ptrdiff_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            const auto g = static_cast<int32_t>(values[x]);
            const int32_t alpha = (i * g) >> 8;
            if (alpha > 0) row[x] = Blend(row[x], static_cast<uint32_t>(g) * 0x010101u, alpha);
        }
    }
}

uint32_t FireColour(int32_t heat) {
    const int32_t h = std::clamp(heat, 0, 255);
    // The three ramps start at heat 64, 127 and 212. Heat 100 gives (72, 0, 0), and 220 gives
    // (255, 186, 48).
    return Pack(std::clamp((h - 64) * 2, 0, 255), std::clamp((h - 127) * 2, 0, 255),
                std::clamp((h - 212) * 6, 0, 255));
}

void FireEffect(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                int32_t intensity, const WorkFrame& heat, const WorkFrame& colour) {
    // Only the left and top edges are clipped here. The caller must keep x1 and y1 inside the
    // frame, as BandFire does.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    const int32_t w = x1 - x0, h = y1 - y0;
    // The limit of kMaxScreenWidth protects the fuel row, which has that many cells.
    if (!frame || w < 1 || h < 1 || w > pitch || w > kMaxScreenWidth || !heat.Holds(w, h) ||
        !colour.Holds(w, h))
        return;
    const int32_t i = std::clamp(intensity, 0, 256);
    // The row below the fire is its fuel.
    static std::array<uint32_t, kMaxScreenWidth> fuel;
    // Three of the four values of the low two bits give hot fuel.
    for (int32_t x = 0; x < w; ++x) fuel[x] = (NextRandom() & 3) != 0 ? kFuelHot : kFuelCool;
    // Bottom to top, because each row burns from the one below it as just renewed in this call.
    // The whole field thus grows from the new fuel, and no heat of an earlier frame is read.
    for (int32_t y = h - 1; y >= 0; --y) {
        uint32_t* row = heat.pixels + static_cast<ptrdiff_t>(y) * w;
        BurnRow(row, y == h - 1 ? fuel.data() : row + w, w);
        uint32_t* tint = colour.pixels + static_cast<ptrdiff_t>(y) * w;
        uint32_t* pixels = frame + static_cast<ptrdiff_t>(y0 + y) * pitch + x0;
        for (int32_t x = 0; x < w; ++x) {
            const auto v = static_cast<int32_t>(Heat(row[x]));
            tint[x] = FireColour(v);
            const int32_t alpha = (i * v) >> 8;
            if (alpha > 0) pixels[x] = Blend(pixels[x], tint[x], alpha);
        }
    }
}

void ApplyPictureOverlay(const EffectArea& a, const PictureEntry& overlay) {
    if (overlay.picture == 0) return;
    const FrameTarget screen = OverlayScreen(a);
    const PictureHeader* picture = GfxPicture(overlay.picture);
    switch (overlay.type) {
        case 1:
            // The fire uses work frame 1 for its colours. Both effects write it before they read
            // it, so neither depends on what the other left.
            GlowPicture(screen, picture, overlay.ramp, EffectWorkFrame(1));
            break;
        case 2:
            BlendPicture(screen, picture, overlay.ramp);
            break;
        case 3:
        case 5:
            AddPicture(screen, picture, overlay.ramp);
            break;
        // The fire takes no pixels from a picture, but an entry with picture 0 has already
        // returned above, so a fire entry still needs a picture number.
        case 4:
            BandFire(a, overlay.ramp);
            break;
        // The ramp is not used here: non-zero texels replace the frame's pixels.
        case 7:
            DrawPictureCentred(screen, picture);
            break;
        default:
            break;
    }
}

void RunPictureOverlay(const EffectArea& area, int32_t entry, PictureList list) {
    ApplyPictureOverlay(area, PictureAt(Timelines, list, entry));
}

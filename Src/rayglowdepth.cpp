/*
 * Turns the hits stored during tracing into integer light colours in VolPixelBuffer.
 * RayInitObjectGlow goes first: it clears the flags of the grid lines and raises GlowFlags[0] when
 * a visible object, or one listed for a visible reflector, glows. RayCalcObjectGlow returns at
 * once while that flag is 0; otherwise it walks the sample grid, writes a colour per grid point
 * and flags the lines round each row that received light. Nothing here lowers GlowFlags[0], so it
 * must be 0 before the init stage for the work to be skipped.
 */
#include "rayglowdepth.h"

#include <algorithm>

#include "FrameValues.h"
#include "RenderBuffers.h"
#include "SceneState.h"
#include "TexelLookup.h"
#include "raymath.h"
#include "raypreselect.h"
#include "rayrender.h"

GlowState Glow;

void ResetGlowState() {
    Glow = GlowState{};
}

namespace {

// Rows above and below a lit grid row that the smoothing must visit.
constexpr int32_t kGlowRowReach = 4;

bool ValidObject(int32_t object) {
    return object >= 0 && object < MaxObjects;
}

bool Glows(int32_t object) {
    return Scene.ObjTable[object].Glow != 0.0f;
}

// Glow texel channels on a 0..32767 scale.
struct GlowTexel {
    float r, g, b;
};

// The shifts bring the three fields of a 5-6-5 texel to nearly the same full scale: red and blue
// reach 0x7C00 = 31744, green 0x7E00 = 32256.
GlowTexel GlowColour(int32_t object, int32_t u, int32_t v) {
    const uint32_t c = TextureTexelFixed(Scene.ObjTable[object].GlowTex, u, v);
    return {static_cast<float>((c & 0xF800u) >> 1), static_cast<float>((c & 0x07E0u) << 4),
            static_cast<float>((c & 0x001Fu) << 10)};
}

}  // namespace

// Lines off either end are skipped, not clamped: row 8 with step 4 and reach 4 covers -8 to 24 and
// sets 0, 4, up to 24.
void MarkVolumeLines(int32_t row, int32_t step, int32_t reach) {
    for (int32_t k = -reach; k <= reach; ++k) {
        const int32_t line = row + k * step;
        if (line >= 0 && line < LineVolFlagCount) Glow.LineVolFlag[line] = 1;
    }
}

void RayInitObjectGlow(int32_t /*width*/, int32_t height, int32_t /*stepX*/, int32_t stepY) {
    if (stepY > 0) {
        for (int32_t y = 0; y <= height - stepY && y < LineVolFlagCount; y += stepY) {
            Glow.LineVolFlag[y] = 0;
        }
    }
    int32_t& glowFlag = FrameVars.GlowFlags[0];
    const PreselectState& ps = Preselect;
    const int32_t count = std::clamp(ps.VisObjCount, 0, MaxObjects);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t o = ps.VisObjList[k];
        if (!ValidObject(o)) continue;
        if (Glows(o)) glowFlag = 1;
        // Once the flag is up the mirror lists cannot change the outcome, so they are no longer
        // searched.
        if (Scene.ObjTable[o].Reflect == 0 || glowFlag != 0) continue;
        const int32_t seen = std::clamp(ps.MirrObjCount[o], 0, MaxObjects);
        for (int32_t i = 0; i < seen; ++i) {
            const int32_t m = ps.MirrObjList[o][i];
            if (ValidObject(m) && Glows(m)) {
                glowFlag = 1;
                break;
            }
        }
    }
}

void RayCalcObjectGlow(int32_t width, int32_t height, int32_t stepX, int32_t stepY) {
    if (FrameVars.GlowFlags[0] == 0 || stepX <= 0 || stepY <= 0) return;
    const RenderBuffers& b = Buffers;
    if (!b.SampleBuffer || !b.VolPixelBuffer || !b.DepthBuffer) return;
    width = std::min(width, b.width);
    height = std::min({height, b.height, MaxScreenLines});
    const int64_t pixels = static_cast<int64_t>(b.width) * b.height;
    const float invRange2 = 1.0f / FrameVars.ViewRange2;
    for (int32_t y = 0; y < height; y += stepY) {
        bool rowLit = false;
        for (int32_t x = 0; x < width; x += stepX) {
            const int64_t p = static_cast<int64_t>(LineTable.LineOffset[y]) + x;
            if (p < 0 || p >= pixels) continue;
            const int32_t* rec = b.SampleBuffer[p].words;
            const int32_t o = rec[SampleObj], m = rec[SampleMirrObj];
            // The record after a grid point holds the smoothing's sums; at
            // gridsize 1 the last pixel has none.
            if (p + 1 < pixels) {
                int32_t* next = b.VolPixelBuffer[p + 1].words;
                // With stepX 1 this record is itself the next grid point. The walk from left to
                // right fills it afterwards; in the opposite order this would wipe a finished
                // colour.
                next[0] = next[1] = next[2] = 0;
            }
            int32_t* out = b.VolPixelBuffer[p].words;
            // DepthBuffer holds two values per pixel, the first being the squared distance. At
            // half the view range the fade is 1 - 0.25 = 0.75.
            const float fade = 1.0f - b.DepthBuffer[2 * p] * invRange2;
            float sum[3] = {0.0f, 0.0f, 0.0f};
            if (ValidObject(o) && Glows(o)) {
                const float f = fade * Scene.ObjTable[o].Glow;
                const GlowTexel c = GlowColour(o, rec[SampleU], rec[SampleV]);
                out[0] = RoundToInt(f * c.r);
                out[1] = RoundToInt(f * c.g);
                out[2] = RoundToInt(f * c.b);
            } else {
                out[0] = out[1] = out[2] = 0;
            }
            // The reflected glow adds to what the reflector's own glow left in out, scaled by the
            // reflector's SurfParam0, so the block above must have written out first, zeros
            // included.
            if (ValidObject(m) && ValidObject(o) && Glows(m)) {
                const float f = fade * Scene.ObjTable[m].Glow * Scene.ObjTable[o].SurfParam0;
                const GlowTexel c = GlowColour(m, rec[SampleMirrU], rec[SampleMirrV]);
                sum[0] = static_cast<float>(out[0]) + f * c.r;
                sum[1] = static_cast<float>(out[1]) + f * c.g;
                sum[2] = static_cast<float>(out[2]) + f * c.b;
                out[0] = RoundToInt(sum[0]);
                out[1] = RoundToInt(sum[1]);
                out[2] = RoundToInt(sum[2]);
            }
            if (out[0] != 0 || out[1] != 0 || out[2] != 0) rowLit = true;
        }
        if (rowLit) {
            FrameVars.VolumetricDrawnFlag = 1;
            MarkVolumeLines(y, stepY, kGlowRowReach);
        }
    }
}

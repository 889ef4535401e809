#include "OpenPreselection.h"

#include <algorithm>
#include <cstring>

#include "Config.h"
#include "EngineGlobals.h"
#include "FrameStages.h"
#include "PreselectGeometry.h"
#include "checkviewplane.h"
#include "raymappinglight.h"
#include "raypreselect.h"
#include "rayrender.h"
#include "rayshadow_fkt.h"

namespace openpresel {
namespace {

constexpr float kLightReachRange = 10.0f;
// Run order of the blocks after which each part opens.
constexpr int32_t kAfterVisibility = 3;
constexpr int32_t kAfterMirrors = 4;
constexpr int32_t kAfterLights = 5;

uint32_t gParts = 0;

// The boxes the render passes grew round the reflected hits of objects the
// real preselection did not find visible. Only visible objects get a fresh
// box each frame, so these carry over from earlier frames; opening the
// visible list must not reset them, or the frames differ by the passes'
// grid refinement rather than by what the preselection drops.
struct CarriedBoxes {
    bool visible[MaxObjects];
    MirrSeenRect box[MaxObjects];
};
CarriedBoxes gCarried;

void KeepCarriedBoxes() {
    std::memset(gCarried.visible, 0, sizeof gCarried.visible);
    for (int32_t n = 0; n < Preselect.VisObjCount; ++n) {
        gCarried.visible[Preselect.VisObjList[n]] = true;
    }
    std::memcpy(gCarried.box, RenderPass.MirrSeenBox, sizeof gCarried.box);
}

void RestoreCarriedBoxes() {
    for (int32_t i = 0; i < std::clamp(Scene.ObjCount, 0, MaxObjects); ++i) {
        if (!gCarried.visible[i]) RenderPass.MirrSeenBox[i] = gCarried.box[i];
    }
}

int32_t ObjectCount() {
    return std::clamp(Scene.ObjCount, 0, MaxObjects);
}

// An object the view rays can hit at all.
bool Drawable(const ObjRecord& o) {
    return o.Kind != KindAnchor && o.VolSphereFlag != 0 && o.UnseenByCamera == 0;
}

void Hook(int32_t order, FrameContext& ctx) {
    if (order == kAfterVisibility && (gParts & OpenObjects) != 0) {
        KeepCarriedBoxes();
        OpenObjectLists(ctx.request.frameIndex, ctx.width, ctx.height);
    }
    if (order == kAfterMirrors && (gParts & OpenMirrors) != 0) {
        OpenMirrorLists(ctx.width, ctx.height);
    }
    if (order == kAfterMirrors && (gParts & OpenObjects) != 0) RestoreCarriedBoxes();
    if (order == kAfterLights && (gParts & OpenLights) != 0) OpenLightLists(ctx.width, ctx.height);
}

// A face the camera sees from behind is not drawn: an axis plane unless
// two-sided, and a triangle, diagonal piece or quad turned away.
bool FacesCamera(const ObjRecord& o) {
    const preselect::Camera c = preselect::CurrentCamera();
    const int32_t base = BaseKind[preselect::KindIndex(o.Kind)];
    if (base == 2 || base == 3 || base == 4)
        return o.TwoSided != 0 || !preselect::CameraBehindPlane(o, c);
    if (base != 15) return true;
    return (o.PosX - c.x) * o.NormalX + (c.y + o.PosY) * o.NormalY + (o.PosZ - c.z) * o.NormalZ <=
           0.0f;
}

// May the object cast a shadow of the light, before any view or reach test.
bool MayCast(const ObjRecord& o, const LightRecord& l) {
    if (o.Kind == KindAnchor || o.UnseenByCamera != 0 || o.RadioSource == 0) return false;
    if (l.ShadowType == 0) return false;
    if (o.Kind == KindSphere && o.VolSphereFlag == 0) return false;
    return !LightBehindSurface(o, l);
}

// Faces of one mesh never shadow a triangle or quad of it, and nothing lying
// wholly behind (or in) a polygon's plane shadows its face: neighbouring
// faces would shadow each other along their common edge.
bool NeverShadows(const ObjRecord& receiver, const ObjRecord& caster) {
    const int32_t kind = receiver.Kind;
    if (kind != KindTriangle && kind != KindDiagonal && kind != KindQuad) return false;
    if (kind != KindDiagonal && caster.MeshId != -1 && caster.MeshId == receiver.MeshId) {
        return true;
    }
    const float* b = caster.NormBox;
    for (int32_t i = 0; i < 8; ++i) {
        const float x = b[i & 1] - receiver.PosX, y = b[2 + ((i >> 1) & 1)] - receiver.PosY;
        const float z = b[4 + ((i >> 2) & 1)] - receiver.PosZ;
        if (x * receiver.NormalX + y * receiver.NormalY + z * receiver.NormalZ > 0.0f) return false;
    }
    return true;
}

}  // namespace

ScopedOpening::ScopedOpening(uint32_t parts) {
    gParts = parts;
    SetFrameBlockHook(parts != 0 ? Hook : nullptr);
}

ScopedOpening::~ScopedOpening() {
    gParts = 0;
    SetFrameBlockHook(nullptr);
}

void OpenObjectLists(int32_t frameIndex, int32_t width, int32_t height) {
    PreselectState& p = Preselect;
    const int32_t count = ObjectCount();
    bool inRange[MaxObjects] = {};
    for (int32_t n = 0; n < p.RangeObjCount; ++n) inRange[p.RangeObjList[n]] = true;

    // The per-frame set-up of the objects the range left out, by the stages
    // themselves run over a list of just those.
    int32_t casters[MaxObjects];
    int32_t casterCount = p.ShaObjCount;
    std::memcpy(casters, p.ShaObjList, sizeof(int32_t) * static_cast<size_t>(casterCount));
    p.RangeObjCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!inRange[i]) p.RangeObjList[p.RangeObjCount++] = i;
    }
    SetupNormBoxes();
    SetupBspViewPyramidPositions();
    GenActTexture(frameIndex);
    GenxyzDummy(frameIndex, 0.0f, 0.0f, 0.0f);
    CalcTextureAdd();
    for (int32_t n = 0; n < p.ShaObjCount; ++n) casters[casterCount++] = p.ShaObjList[n];
    std::sort(casters, casters + casterCount);
    std::memcpy(p.ShaObjList, casters, sizeof(int32_t) * static_cast<size_t>(casterCount));
    p.ShaObjCount = casterCount;
    SortShadowsTables();

    p.RangeObjCount = p.VisObjCount = p.TopVisObjCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        p.RangeObjList[p.RangeObjCount++] = i;
        ViewPlane.ObjRowSpan[i] = {0, height};
        ViewPlane.ObjColumnSpan[i] = {0, width};
        ViewPlane.ObjRowSpanValid[i] = ViewPlane.ObjColumnSpanValid[i] = 1;
        p.ColumnChunkBits[i] = 0;
        if (!Drawable(Scene.ObjTable[i]) || !FacesCamera(Scene.ObjTable[i])) continue;
        p.ColumnChunkBits[i] = 0xFFFFu;
        p.VisObjList[p.VisObjCount++] = i;
        p.TopVisObjList[p.TopVisObjCount++] = i;
    }
}

void OpenMirrorLists(int32_t width, int32_t height) {
    PreselectState& p = Preselect;
    if (Config.reflection == 0) return;
    FrameVars.MirrorFlag = CheckCalcMirr(p.VisObjCount);
    if (FrameVars.MirrorFlag == 0) return;
    SetupPlaneCutBoxes(p.VisObjCount, p.VisObjList, width, height, FrameVars.BlockSizeX,
                       FrameVars.BlockSizeY);
    for (int32_t k = 0; k < p.VisObjCount; ++k) {
        const int32_t m = p.VisObjList[k];
        if (Scene.ObjTable[m].Reflect == 0) continue;
        p.MirrObjCount[m] = 0;
        // Behind a see-through face only what the camera would see there
        // shows: the visible objects, not a mesh's own faces turned away.
        const ObjRecord& mirror = Scene.ObjTable[m];
        const bool through = mirror.MirrKind >= 1 && mirror.MirrKind <= 10;
        const int32_t count = through ? p.VisObjCount : p.RangeObjCount;
        for (int32_t n = 0; n < count; ++n) {
            const int32_t o = through ? p.VisObjList[n] : p.RangeObjList[n];
            if (o != m && Drawable(Scene.ObjTable[o])) p.MirrObjList[m][p.MirrObjCount[m]++] = o;
        }
        std::memset(RenderPass.MirrPairFlags[m], 0, static_cast<size_t>(ObjectCount()));
    }
}

void OpenLightLists(int32_t width, int32_t height) {
    PreselectState& p = Preselect;
    p.FrameLightCount = 0;
    for (int32_t l = 0; l < std::clamp(Scene.LightCount, 0, MaxLights); ++l) {
        if (Scene.LightTable[l].Range > kLightReachRange) p.FrameLightList[p.FrameLightCount++] = l;
    }
    // The shading lights a face from either side, so a light behind a plane
    // or polygon stays off its lists, as in the real selection.
    for (int32_t n = 0; n < p.RangeObjCount; ++n) {
        const int32_t o = p.RangeObjList[n];
        const ObjRecord& r = Scene.ObjTable[o];
        p.ObjLightCount[o] = p.MirrObjLightCount[o] = 0;
        for (int32_t k = 0; k < p.FrameLightCount; ++k) {
            const int32_t light = p.FrameLightList[k];
            if (LightBehindSurface(r, Scene.LightTable[light])) continue;
            p.ObjLightList[o][p.ObjLightCount[o]++] = light;
            p.MirrObjLightList[o][p.MirrObjLightCount[o]++] = light;
        }
    }
    for (int32_t k = 0; k < p.FrameLightCount; ++k) {
        const int32_t light = p.FrameLightList[k];
        const LightRecord& l = Scene.LightTable[light];
        for (int32_t n = 0; n < p.RangeObjCount; ++n) {
            const int32_t o = p.RangeObjList[n];
            const ObjRecord& r = Scene.ObjTable[o];
            const int32_t flags = MayCast(r, l) ? ShaFlagsAll : 0;
            p.LightObjShaFlags[light][o] = p.LightObjMirrShaFlags[light][o] = flags;
            p.LightObjLineRange[light][o] = {0, width, 0, height};
            p.LightObjRel[light][o] = CalcLightObjRel(r, l.PosX, l.PosY, l.PosZ);
        }
    }

    LightShadowInitTables();
    bool caster[MaxObjects] = {};
    for (int32_t k = 0; k < p.FrameLightCount; ++k) {
        const int32_t light = p.FrameLightList[k];
        for (int32_t n = 0; n < p.ShaSortCount; ++n) {
            const int32_t c = p.ShaSortList[n];
            if (p.LightObjShaFlags[light][c] == 0) continue;
            caster[c] = true;
            for (int32_t q = 0; q < ShadowQuadrantCount; ++q) {
                p.QuadShaList[q][light][p.QuadShaCount[q][light]++] = c;
            }
            if (FrameVars.MirrorFlag != 0) p.MirrShaList[light][p.MirrShaCount[light]++] = c;
        }
    }
    p.ShaObjCount = p.ShaCasterCount = 0;
    for (int32_t n = 0; n < p.ShaSortCount; ++n) {
        const int32_t c = p.ShaSortList[n];
        if (!caster[c]) continue;
        p.ShaObjList[p.ShaObjCount++] = c;
        p.ShaCasterList[p.ShaCasterCount++] = c;
    }
    for (int32_t n = 0; n < p.RangeObjCount; ++n) {
        const int32_t r = p.RangeObjList[n];
        uint8_t* row = p.ShadowPairFlags[r];
        std::memset(row, 0, static_cast<size_t>(ObjectCount()));
        for (int32_t k = 0; k < p.ShaCasterCount; ++k) {
            const int32_t c = p.ShaCasterList[k];
            if (c != r && !NeverShadows(Scene.ObjTable[r], Scene.ObjTable[c])) row[c] = 1;
        }
    }
}

}  // namespace openpresel

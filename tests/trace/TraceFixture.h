#pragma once
// Small scenes for the tracing tests, built straight from the builders, with
// the per-frame inputs the preselection would leave: every object in range
// and visible across the whole screen, the camera-relative terms of the real
// set-up stages, and a pinhole line table that a test can reason about.
//
// Coordinates: "ordinary" is the engine's orientation of the camera, the
// lights and the planes, y negated against the scene file (ordinary +y is
// down). Builders take spheres, ellipsoids and polygons in the file's
// orientation and plane boxes in the ordinary one.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "EngineGlobals.h"
#include "FrameStages.h"
#include "ObjectBuilders.h"
#include "RayIntersect.h"
#include "RenderBuffers.h"
#include "SceneState.h"
#include "TextureTable.h"
#include "checkviewplane.h"
#include "raybool.h"
#include "raymappinglight.h"
#include "raymoveprimitive.h"
#include "raypreselect.h"
#include "rayrender.h"

namespace tracefix {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

struct Vec {
    float x, y, z;
};

inline Vec Normal(Vec v) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

// Points the current ray along the ordinary direction `a`: RayDir keeps x and
// z negated against it.
inline void Aim(Vec a) {
    const Vec d = Normal(a);
    RayVars.RayDir[0] = -d.x;
    RayVars.RayDir[1] = d.y;
    RayVars.RayDir[2] = -d.z;
    CalcRaySlopes();
}

inline void PlaceCamera(float x, float y, float z) {
    Motion.Camera = CameraState{};
    Motion.Camera.CamX = x;
    Motion.Camera.CamY = y;
    Motion.Camera.CamZ = z;
}

// A texture of one colour (0 = transparent), or with a custom texel function.
struct TestTexture {
    std::vector<uint16_t> texels;
    int32_t side = 0;
};

class TraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAll();
        ASSERT_TRUE(AllocRenderBuffers(kWidth, kHeight, kWidth, kHeight));
        ASSERT_TRUE(InitMathTables());
        FrameValues& v = FrameVars;
        v.ViewRange2 = 1.0e6f;
        v.ViewRange = 1000.0f;
        // No fade, no light: every hit gets the ambient term, full intensity.
        v.FadeScale = 1.0f;
        v.FadeFalloff = 0.0f;
        v.LightScale = 1.0f;
        v.LightAdd = 65536.0f;
        v.ScreenStepX = 1.0f / kWidth;
        v.ScreenStepY = 1.0f / kHeight;
        for (int32_t c = 0; c <= kMaxScreenWidth; ++c) v.ColumnRamp[c] = c * v.ScreenStepX;
        PlaceCamera(0, 0, 0);
    }
    void TearDown() override {
        FreeTextureTable();
        ResetAll();
    }

    static void ResetAll() {
        ResetEngineState();
        ResetSceneState(Scene);
        ResetMotionState();
        ResetPreselectionState();
        ResetRayTracingState();
    }

    // Makes texture slot `slot` a side x side texture from `texels` (row-major).
    void UseTexture(int32_t slot, TestTexture& t) {
        TextureTable.TexPixels[slot] = t.texels.data();
        TextureTable.TexWidthMask[slot] = t.side - 1;
        TextureTable.TexHeightMask[slot] = t.side - 1;
        int32_t shift = 0;
        while ((1 << shift) < t.side) ++shift;
        TextureTable.TexShift[slot] = shift;
    }
    static TestTexture Solid(uint16_t texel, int32_t side = 8) {
        return {std::vector<uint16_t>(static_cast<size_t>(side * side), texel), side};
    }

    // Every object is in range and visible over the whole screen, and its
    // camera-relative terms are set up for the camera as it stands.
    void Prepare() {
        PreselectState& p = Preselect;
        p.RangeObjCount = p.VisObjCount = p.TopVisObjCount = 0;
        for (int32_t i = 0; i < Scene.ObjCount; ++i) {
            p.RangeObjList[p.RangeObjCount++] = i;
            Scene.ObjVisible[i] = 1;
            ViewPlane.ObjRowSpan[i] = {0, kHeight};
            ViewPlane.ObjColumnSpan[i] = {0, kWidth};
            p.ColumnChunkBits[i] = 0xFFFF;
            if (Scene.ObjTable[i].Kind == KindAnchor) continue;
            p.VisObjList[p.VisObjCount++] = i;
            p.TopVisObjList[p.TopVisObjCount++] = i;
        }
        const CameraState& c = Motion.Camera;
        GenxyzDummy(0, 0, 0, 0);
        RaySetupxyzNull(c.CamX, c.CamY, c.CamZ);
        candidates_.assign(p.VisObjList, p.VisObjList + p.VisObjCount);
        candidateCount_ = static_cast<int32_t>(candidates_.size());
        RenderPass.CurChunkList = candidates_.data();
        RenderPass.CurChunkCount = &candidateCount_;
    }

    // The candidates the primary routines scan, in this order.
    void Candidates(std::vector<int32_t> list) {
        candidates_ = std::move(list);
        candidateCount_ = static_cast<int32_t>(candidates_.size());
        RenderPass.CurChunkList = candidates_.data();
        RenderPass.CurChunkCount = &candidateCount_;
    }

    // Primary ray from the camera along the ordinary direction; the object hit
    // or -1.
    int32_t Primary(Vec direction, int32_t column = 0) {
        Aim(direction);
        RayIntersectPrimary(column);
        return RayVars.HitObj;
    }

    // Reflected ray from `origin` over the given candidates, limit `limit2`.
    int32_t Mirror(Vec origin, Vec direction, std::vector<int32_t> list, float limit2 = 1.0e6f) {
        mirrorList_ = std::move(list);
        Intersect.MirrRayOrigin[0] = origin.x;
        Intersect.MirrRayOrigin[1] = origin.y;
        Intersect.MirrRayOrigin[2] = origin.z;
        Intersect.MirrCandList = mirrorList_.data();
        Intersect.MirrCandCount = static_cast<int32_t>(mirrorList_.size());
        Intersect.NearestDist2 = limit2;
        for (int32_t i = 0; i < Scene.ObjCount; ++i) {
            RenderPass.MirrSeenBox[i] = {-1000, 1000, -1000, 1000};
        }
        Aim(direction);
        RayIntersectMirrorPass2(0, 0);
        return RayVars.MirrHitObj;
    }

    static Vec HitOf(int32_t obj) {
        const ObjRecord& o = Scene.ObjTable[obj];
        return {o.HitX, o.HitY, o.HitZ};
    }

    // A pinhole over the kWidth x kHeight screen: pixel (x, y) looks along the
    // ordinary direction (2x/W - 1, (2y - H)/W, 1), so the screen's top is
    // ordinary -y (up in the scene file) and its centre looks along +z.
    static void PinholeLines() {
        LineTableColumns& t = LineTable;
        for (int32_t y = 0; y <= kHeight; ++y) {
            t.LineRayX[y] = 1.0f;  // RayDir convention: x and z negated
            t.LineRayY[y] = static_cast<float>(2 * y - kHeight) / kWidth;
            t.LineRayZ[y] = -1.0f;
            t.LineDeltaX[y] = -2.0f;
            t.LineDeltaY[y] = 0.0f;
            t.LineDeltaZ[y] = 0.0f;
            t.LineOffset[y] = y * kWidth;
        }
    }
    static Vec PixelDirection(int32_t x, int32_t y) {
        return {2.0f * x / kWidth - 1.0f, static_cast<float>(2 * y - kHeight) / kWidth, 1.0f};
    }

    // Every visible object may be seen in every reflecting one.
    static void EveryObjectInEveryMirror() {
        PreselectState& p = Preselect;
        for (int32_t m = 0; m < Scene.ObjCount; ++m) {
            p.MirrObjCount[m] = 0;
            for (int32_t i = 0; i < p.VisObjCount; ++i) {
                if (p.VisObjList[i] != m) p.MirrObjList[m][p.MirrObjCount[m]++] = p.VisObjList[i];
            }
            RenderPass.MirrSeenBox[m] = {kHeight, -1 - 4, kWidth, -1 - 4};
            const ObjRecord& o = Scene.ObjTable[m];
            Scene.ObjTable[m].ReflInv = 256 - o.Reflect;
        }
    }

    static const SampleRecord& Sample(int32_t x, int32_t y) {
        return Buffers.SampleBuffer[static_cast<size_t>(y * kWidth + x)];
    }

    std::vector<int32_t> candidates_;
    int32_t candidateCount_ = 0;
    std::vector<int32_t> mirrorList_;
};

}  // namespace tracefix

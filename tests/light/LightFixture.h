#pragma once
// A clean engine for the lighting tests: scene, preselection and ray-tracing
// tables reset, small work buffers with filled math tables, and helpers for
// objects, lights and textures whose values are worked out by hand.
//
// Coordinates: lights, the camera and the axis planes hold y negated against
// the scene file; spheres, cylinders along x and z, ellipsoids and polygons
// keep the file's y. The helpers take "light-space" points (the lights' y)
// unless their name says file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Config.h"
#include "FrameValues.h"
#include "ObjectBuilders.h"
#include "RayCalclight.h"
#include "RayIntersect.h"
#include "RayVolumCalc.h"
#include "RenderBuffers.h"
#include "SceneState.h"
#include "TextureTable.h"
#include "raymappinglight.h"
#include "raymoveprimitive.h"
#include "raypreselect.h"
#include "rayrender.h"
#include "rayshadow_fkt.h"

namespace lightfixture {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

struct P3 {
    float x, y, z;
};

class LightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSceneState(Scene);
        ResetPreselectionState();
        ResetRayTracingState();
        ResetMotionState();
        FrameVars = FrameValues{};
        Config = ConfigSettings{};
        TextureTable = TextureTableState{};
        ASSERT_TRUE(AllocRenderBuffers(kWidth, kHeight, kWidth, kHeight));
        ASSERT_TRUE(InitMathTables());
        FrameVars.ViewRange = 1000.0f;
        FrameVars.ViewRange2 = FrameVars.ViewRange * FrameVars.ViewRange;
        RayVars.SampleIndex = 0;
        for (int32_t y = 0; y < kHeight; ++y) LineTable.LineOffset[y] = y * kWidth;
    }
    void TearDown() override {
        FreeRenderBuffers();
        TextureTable = TextureTableState{};
        ResetSceneState(Scene);
    }

    // --- Objects (builders of the scene) ---
    static int32_t SphereFile(P3 centre, float radius) {
        return AddSphereObject(Scene, {centre.x, centre.y, centre.z}, {0, 0, 0}, radius, 0,
                               KindSphere, 0, 1, 0);
    }
    // An axis plane (kinds 2-4) or disc (12-14) over a box in light space.
    static int32_t Plane(int32_t kind, BoxBounds box, P3 normal) {
        return AddBoundedPrimitive(Scene, box, 0, box, kind, 0, 1, {normal.x, normal.y, normal.z},
                                   {0, 0, 1, 1}, 1, false);
    }
    static int32_t Cylinder(int32_t kind, P3 pos, float radius, BoxBounds box) {
        return AddTypedPrimitive(Scene, {pos.x, pos.y, pos.z}, {0, 0, 0}, radius, 0, kind, 0, 1,
                                 box, {0, 0, 1, 1});
    }
    static int32_t TriangleFile(P3 a, P3 b, P3 c) {
        const Point3 corners[3] = {{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}};
        return AddTriangleObject(Scene, KindTriangle, 0, 0, 1, 1, corners, -1);
    }

    // --- Lights ---
    static int32_t Light(P3 pos, float range, P3 colour = {1.0f, 1.0f, 1.0f}) {
        return AddLight(Scene, {pos.x, pos.y, pos.z}, {colour.x, colour.y, colour.z}, range, 1,
                        0.0f, -1, 0, 0, false);
    }

    // The light vector of the hit lighting, from `hit` to `to`.
    static void Aim(P3 hit, P3 to) {
        HitLightState& h = HitLight;
        h.LightVecX = to.x - hit.x;
        h.LightVecY = to.y - hit.y;
        h.LightVecZ = to.z - hit.z;
        h.LightDist2 =
            h.LightVecX * h.LightVecX + h.LightVecY * h.LightVecY + h.LightVecZ * h.LightVecZ;
        h.LightInvDist = 1.0f / std::sqrt(h.LightDist2);
    }
    static void AimAtLight(P3 hit, int32_t light) {
        const LightRecord& l = Scene.LightTable[light];
        Aim(hit, {l.PosX, l.PosY, l.PosZ});
    }
    // Light selection's terms of the casters for the point-light tests.
    static void SetRelTerms(int32_t light, const std::vector<int32_t>& casters) {
        const LightRecord& l = Scene.LightTable[light];
        for (int32_t c : casters) {
            Preselect.LightObjRel[light][c] =
                CalcLightObjRel(Scene.ObjTable[c], l.PosX, l.PosY, l.PosZ);
        }
    }

    // --- Textures: a w x h RGB565 texture at slot t, one colour or texels ---
    void Texture(int32_t t, int32_t w, int32_t h, std::vector<uint16_t> texels) {
        textures_.push_back(std::move(texels));
        TextureTable.TexPixels[t] = textures_.back().data();
        TextureTable.TexWidthMask[t] = w - 1;
        TextureTable.TexHeightMask[t] = h - 1;
        int32_t shift = 0;
        while ((1 << shift) < w) ++shift;
        TextureTable.TexShift[t] = shift;
    }
    void SolidTexture(int32_t t, uint16_t colour) {
        Texture(t, 4, 4, std::vector<uint16_t>(16, colour));
    }

    static int32_t* Record(int32_t pixel = 0) { return Buffers.SampleBuffer[pixel].words; }

    std::vector<std::vector<uint16_t>> textures_;
};

}  // namespace lightfixture

#pragma once
// A small scene built straight from the builders, with a null object on a
// hand-made path, so the motion can be checked against positions worked out
// by hand.

#include <gtest/gtest.h>

#include <memory>

#include "EngineGlobals.h"
#include "MeshBuilders.h"
#include "ObjectBuilders.h"
#include "SceneState.h"
#include "raymoveprimitive.h"

namespace motionfixture {

// The null's path: (0, 0, 0) at frame 0, (10, 5, 0) at frame 100,
// (10, 5, 20) at frame 200, straight lines between the keys, then held.
inline void FillKeyedPath(ObjRecord& null) {
    for (int32_t f = 0; f < MaxFrames; ++f) {
        float x, y, z;
        if (f <= 100) {
            x = 0.1f * static_cast<float>(f);
            y = 0.05f * static_cast<float>(f);
            z = 0.0f;
        } else if (f <= 200) {
            x = 10.0f;
            y = 5.0f;
            z = 0.2f * static_cast<float>(f - 100);
        } else {
            x = 10.0f, y = 5.0f, z = 20.0f;
        }
        null.PathX[f] = x;
        null.PathY[f] = y;
        null.PathZ[f] = z;
    }
}

// What the loader does at the end: rest positions, visibility bases.
inline void FinishScene(SceneState& s) {
    for (int32_t i = 0; i < s.ObjCount; ++i) {
        ObjRecord& o = s.ObjTable[i];
        const bool anchor = o.Kind == KindAnchor;
        o.RestX = anchor ? 0 : o.PosX;
        o.RestY = anchor ? 0 : o.PosY;
        o.RestZ = anchor ? 0 : o.PosZ;
        s.ObjVisibleBase[i] = s.ObjVisible[i] = 1;
    }
    for (int32_t i = 0; i < s.LightCount; ++i) {
        LightRecord& l = s.LightTable[i];
        l.RestX = l.PosX;
        l.RestY = l.PosY;
        l.RestZ = l.PosZ;
    }
}

// Objects: 0 a plain anchor, 1 the keyed null, then one carried object per
// moved kind (file y 7 wherever a kind has a position), all with parent 1.
struct CarriedScene {
    std::unique_ptr<SceneState> s = std::make_unique<SceneState>();
    int32_t null = -1, sphere = -1, plane = -1, disc = -1, cylinderZ = -1, cylinderY = -1,
            ellipsoid = -1, diagonal = -1, unparented = -1;

    CarriedScene() {
        SceneState& t = *s;
        AddPointObject(t, {0, 0, 0});
        null = AddPointObject(t, {0, 0, 0});
        AllocateNullPath(t, null);
        FillKeyedPath(t.ObjTable[null]);
        sphere = AddSphereObject(t, {1, 7, 3}, {0, 0, 0}, 2, 0, KindSphere, 0, 0, 0);
        // Planes and discs hold y negated: file y 7 is -7 here.
        const BoxBounds planeBox{-5, 5, -7, -7, -4, 4};
        plane = AddBoundedPrimitive(t, planeBox, 0, {-6, 6, -7, -7, -5, 5}, KindPlaneY, 0, 0,
                                    {0, 1, 0}, {0, 0, 1, 1}, 1, false);
        disc = AddBoundedPrimitive(t, {-1, 1, -7, -7, -1, 1}, 0, {-1, 1, -7, -7, -1, 1}, KindDiscY,
                                   0, 0, {0, 1, 0}, {0, 0, 1, 1}, 1, false);
        // A z cylinder keeps the file's y at its position, its box holds it negated.
        cylinderZ = AddTypedPrimitive(t, {3, 7, 0}, {0, 0, 0}, 1, 0, KindCylinderZ, 0, 0,
                                      {2, 4, -8, -6, -4, 4}, {0, 0, 1, 1});
        cylinderY = AddTypedPrimitive(t, {0, -7, 0}, {0, 0, 0}, 1, 0, KindCylinderY, 0, 0,
                                      {-1, 1, -10, -4, -1, 1}, {0, 0, 1, 1});
        ellipsoid = AddEllipsoidObject(t, {2, 7, 3}, {0, 0, 0}, 2, {1, 0.5f, 0.5f}, 0,
                                       KindEllipsoid, 0, 0, {4, 2, 2});
        const Point3 corners[4] = {{0, 6, -1}, {2, 8, -1}, {2, 8, 1}, {0, 6, 1}};
        diagonal = AddCornerPrimitive(t, KindDiagonal, 0, 0, 1, 0, corners);
        unparented = AddSphereObject(t, {9, 9, 9}, {0, 0, 0}, 1, 0, KindSphere, 0, 0, 0);
        FinishScene(t);
        for (int32_t o = sphere; o < unparented; ++o) t.ObjTable[o].Parent = null;
    }
};

class MotionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngineState();
        ResetMotionState();
    }
    void TearDown() override {
        ResetMotionState();
        ResetEngineState();
    }
};

}  // namespace motionfixture

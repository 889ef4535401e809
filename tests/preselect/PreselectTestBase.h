#pragma once
// A fresh engine, scene and preselection for every test, a camera at the
// origin looking along +z with zoom 1 (the view holds |x| <= z and
// |y| <= 0.75 z) on a 640 x 480 screen, and builders for the objects the
// tests place. y values are the scene file's: the builders store them the
// way the loader does (negated for planes and lights).

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ObjectBuilders.h"
#include "PreselectFixture.h"

namespace preselectfixture {

class PreselectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAll();
        SetView(view);
    }
    void TearDown() override { ResetAll(); }

    static int32_t Sphere(float x, float y, float z, float r, int32_t reflect = 0) {
        const int32_t o = AddSphereObject(Scene, {x, y, z}, {0, 0, 0}, r, 0, KindSphere, 0, 1, 1);
        Scene.ObjTable[o].Reflect = reflect;
        return o;
    }
    // A wall normal to z at z, facing along nz.
    static int32_t WallZ(float x0, float x1, float y0, float y1, float z, float nz) {
        const BoxBounds box{x0, x1, -y1, -y0, z, z};
        return AddBoundedPrimitive(Scene, box, 0, box, KindPlaneZ, 0, 1, {0, 0, nz}, {0, 0, 1, 1},
                                   1, false);
    }
    // A floor (ny > 0) or ceiling (ny < 0) at file height y.
    static int32_t FloorY(float x0, float x1, float y, float z0, float z1, float ny) {
        const BoxBounds box{x0, x1, -y, -y, z0, z1};
        return AddBoundedPrimitive(Scene, box, 0, box, KindPlaneY, 0, 1, {0, ny, 0}, {0, 0, 1, 1},
                                   1, false);
    }
    static int32_t WallX(float x, float y0, float y1, float z0, float z1, float nx) {
        const BoxBounds box{x, x, -y1, -y0, z0, z1};
        return AddBoundedPrimitive(Scene, box, 0, box, KindPlaneX, 0, 1, {nx, 0, 0}, {0, 0, 1, 1},
                                   1, false);
    }
    // A light at file position (x, y, z).
    static int32_t Light(float x, float y, float z, float range) {
        return AddLight(Scene, {x, -y, z}, {1, 1, 1}, range, 1, 0.0f, -1, 0, 0, false);
    }

    void Prepare() {
        FinishObjects();
        RunObjectStages(0, view.width, view.height);
    }
    void PrepareAll() {
        FinishObjects();
        RunPreselection(0, view.width, view.height);
    }

    static std::vector<int32_t> List(const int32_t* list, int32_t count) {
        return {list, list + count};
    }
    static std::vector<int32_t> VisibleList() {
        return List(Preselect.VisObjList, Preselect.VisObjCount);
    }
    static bool Contains(const std::vector<int32_t>& list, int32_t value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    }

    View view;
};

}  // namespace preselectfixture

// The shadow tables: quadrant lists per light, the reflected-hit lists, the
// caster lists, and the receiver-by-caster pair table with its row updates
// across frames.

#include "PreselectTestBase.h"

namespace preselectfixture {
namespace {

using ShadowTables = PreselectTest;

TEST_F(ShadowTables, CastersEnterTheQuadrantsTheirShadowCanReach) {
    PreselectState& p = Preselect;
    const int32_t light = 2;
    p.FrameLightCount = 1;
    p.FrameLightList[0] = light;
    struct Caster {
        int32_t flags;
        ObjLineRange range;
        bool quadrants[4];
    };
    const Caster casters[] = {
        {31, {0, 640, 0, 480}, {true, true, true, true}},         // the whole screen
        {31, {0, 100, 0, 100}, {true, false, false, false}},      // the top-left corner
        {31, {330, 640, 250, 480}, {false, false, false, true}},  // the bottom-right corner
        {16, {0, 640, 0, 480}, {false, false, false, false}},     // off the screen
        {5, {0, 640, 0, 480}, {true, false, false, false}},       // bits 0 and 2 only
    };
    p.ShaSortCount = 5;
    for (int32_t o = 0; o < 5; ++o) {
        p.ShaSortList[o] = o;
        p.LightObjShaFlags[light][o] = casters[o].flags;
        p.LightObjLineRange[light][o] = casters[o].range;
        p.LightObjMirrShaFlags[light][o] = o == 3 ? 31 : 0;
    }
    p.QuadShaCount[0][light] = 9;  // left from an earlier frame
    LightShadowInitTables();
    SetupShadowAllTable(1, 640, 480);
    for (int32_t q = 0; q < 4; ++q) {
        const std::vector<int32_t> list = List(p.QuadShaList[q][light], p.QuadShaCount[q][light]);
        for (int32_t o = 0; o < 5; ++o) {
            EXPECT_EQ(Contains(list, o), casters[o].quadrants[q])
                << "quadrant " << q + 1 << " object " << o;
        }
    }
    EXPECT_EQ(p.MirrShaCount[light], 0);

    LightShadowInitTables();
    SetupShadowAllTableMirr(1, 640, 480);
    EXPECT_EQ(List(p.MirrShaList[light], p.MirrShaCount[light]), (std::vector<int32_t>{3}));
    EXPECT_EQ(p.QuadShaCount[0][light], 3);
}

TEST_F(ShadowTables, CasterListsWithAndWithoutMirrors) {
    PreselectState& p = Preselect;
    for (int32_t o = 0; o < 4; ++o) Sphere(static_cast<float>(o), 0, 10, 1);
    FinishObjects();
    p.FrameLightCount = 1;
    p.FrameLightList[0] = 0;
    p.ShaSortCount = 4;
    for (int32_t o = 0; o < 4; ++o) {
        p.ShaSortList[o] = o;
        Scene.ObjTable[o].ShaRange0 = 1;
    }
    Scene.ObjTable[1].ShaRange0 = 0;  // no light reaches it
    p.LightObjShaFlags[0][0] = p.LightObjShaFlags[0][1] = 31;
    p.LightObjShaFlags[0][2] = 16;
    p.LightObjMirrShaFlags[0][2] = p.LightObjMirrShaFlags[0][3] = 31;

    SetupShadowObjObjTable(0);
    EXPECT_EQ(List(p.ShaObjList, p.ShaObjCount), (std::vector<int32_t>{0}));
    EXPECT_EQ(List(p.ShaCasterList, p.ShaCasterCount), (std::vector<int32_t>{0}));
    SetupShadowObjObjTable(1);
    EXPECT_EQ(List(p.ShaObjList, p.ShaObjCount), (std::vector<int32_t>{0}));
    EXPECT_EQ(List(p.ShaCasterList, p.ShaCasterCount), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Scene.ShaPairStamp, 2);
}

class PairTable : public PreselectTest {
  protected:
    void SetUp() override {
        PreselectTest::SetUp();
        floor = FloorY(-50, 50, -3, 0, 50, 1);
        above = Sphere(0, 2, 20, 1);
        below = Sphere(0, -8, 20, 1);
        apart = Sphere(30, 2, 40, 1);
        light = Light(0, 10, 20, 40);
    }
    uint8_t Pair(int32_t receiver, int32_t caster) const {
        return Preselect.ShadowPairFlags[receiver][caster];
    }
    int32_t floor = -1, above = -1, below = -1, apart = -1, light = -1;
};

TEST_F(PairTable, PairsByBoxesSidesAndReach) {
    PrepareAll();
    const std::vector<int32_t> casters = List(Preselect.ShaCasterList, Preselect.ShaCasterCount);
    ASSERT_TRUE(Contains(casters, above));
    ASSERT_TRUE(Contains(casters, below));
    EXPECT_EQ(Pair(floor, above), 1);
    EXPECT_EQ(Pair(floor, below), 0) << "behind the receiving floor";
    EXPECT_EQ(Pair(above, floor), 0) << "on the floor's lit side";
    EXPECT_EQ(Pair(above, apart), 0) << "the light lies on the caster's far side";
    EXPECT_EQ(Pair(above, above), 0);
    EXPECT_EQ(Scene.ObjShaPairStamp[floor], Scene.ShaPairStamp);
}

// A light under the floor: the sphere below shadows the floor's underside,
// and the floor the sphere above, only when the floor is two-sided.
TEST_F(PairTable, ATwoSidedFloorIsLitAndCastsFromBothSides) {
    Light(0, -20, 20, 40);
    for (const uint8_t twoSided : {0, 1}) {
        Scene.ObjTable[floor].TwoSided = twoSided;
        PrepareAll();
        EXPECT_EQ(Pair(floor, below), twoSided) << int(twoSided);
        EXPECT_EQ(Pair(above, floor), twoSided) << int(twoSided);
    }
}

TEST_F(PairTable, FacesOfOneMeshNeverShadowEachOther) {
    // Triangles facing down towards the camera, lit from below.
    const Point3 upper[3] = {{-1, 3, 19}, {0, 3, 21}, {1, 3, 19}};
    const Point3 lower[3] = {{-1, 1, 19}, {0, 1, 21}, {1, 1, 19}};
    const int32_t top = AddTriangleObject(Scene, KindTriangle, 0, 1, 1, 1, upper, 5);
    const int32_t bottom = AddTriangleObject(Scene, KindTriangle, 0, 1, 1, 1, lower, 5);
    const int32_t other = AddTriangleObject(Scene, KindTriangle, 0, 1, 1, 1, lower, 6);
    Light(0, -5, 20, 40);
    PrepareAll();
    ASSERT_TRUE(Contains(VisibleList(), top));
    EXPECT_EQ(Pair(top, bottom), 0);
    EXPECT_EQ(Pair(top, other), 1);
}

TEST_F(PairTable, RowsOfUnchangedReceiversUpdateOnlyChangedCasters) {
    const int32_t side = Sphere(0.5f, 5, 20, 1);
    const int32_t late = Sphere(-0.5f, 5, 20, 1);
    Scene.ObjTable[late].RadioSource = 0;
    const int32_t unlit = Sphere(0, 0, 80, 1);
    PrepareAll();
    ASSERT_EQ(Pair(above, side), 1);
    auto nextFrame = [] {
        for (int32_t i = 0; i < Scene.ObjCount; ++i) Scene.ObjVisible[i] = 0;
        RunPreselection(0, 640, 480);
    };
    // Nothing moved: the row is kept as it was.
    Preselect.ShadowPairFlags[above][side] = 7;
    nextFrame();
    EXPECT_EQ(Pair(above, side), 7);

    // The caster came nearer the light: its reach grew, it is retested.
    ObjRecord& s = Scene.ObjTable[side];
    s.PosY += 1, s.MinY += 1, s.MaxY += 1;
    nextFrame();
    EXPECT_EQ(Scene.ObjShaChanged[side], 1);
    EXPECT_EQ(Pair(above, side), 1);

    // A caster that was none in the previous frame has no entry to keep.
    Scene.ObjTable[late].RadioSource = 1;
    Preselect.ShadowPairFlags[above][late] = 7;
    nextFrame();
    EXPECT_EQ(Scene.ObjShaChanged[late], 0);
    EXPECT_EQ(Pair(above, late), 1);

    // A receiver no light reaches gets no row and no stamp.
    EXPECT_EQ(Scene.ObjTable[unlit].ShaRange1, 0);
    EXPECT_EQ(Scene.ObjShaPairStamp[unlit], 0);
}

// The rows come from a cut of the casters by the sides of their boxes the
// lights lie on; a plain pass over every caster is the reference. Each row a
// call rebuilds must hold the pair test for every caster it tests (all of
// them, or the changed ones for a kept row) and keep every other entry.
class PairTableAgainstPlainPass : public PreselectTest {
  protected:
    uint32_t seed = 12345;
    float Uniform(float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    }

    // Spheres, floors, ceilings and walls of either facing (some two-sided),
    // and triangles of two meshes, scattered in front of the camera.
    void ScatterObjects(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const float x = Uniform(-25, 25), y = Uniform(-8, 8), z = Uniform(8, 60);
            const float size = Uniform(0.3f, 4);
            const float facing = Uniform(0, 1) < 0.5f ? -1.0f : 1.0f;
            int32_t o = -1;
            switch (i % 6) {
                case 0:
                case 1:
                    o = Sphere(x, y, z, size);
                    break;
                case 2:
                    o = FloorY(x - size, x + size, y, z - size, z + size, facing);
                    break;
                case 3:
                    o = WallX(x, y - size, y + size, z - size, z + size, facing);
                    break;
                case 4:
                    o = WallZ(x - size, x + size, y - size, y + size, z, facing);
                    break;
                default: {
                    const Point3 corners[3] = {{x, y, z}, {x + size, y, z + 1}, {x, y + size, z}};
                    o = AddTriangleObject(Scene, KindTriangle, 0, 0, 1, 1, corners, i % 2);
                }
            }
            Scene.ObjTable[o].TwoSided = i % 5 == 0 ? 1 : 0;
        }
    }

    // Fills every row with a pattern, rebuilds the table, and compares.
    void CheckFrame(const char* scene, int32_t frame) {
        PreselectState& p = Preselect;
        const int32_t previousCall = Scene.ShaPairStamp;
        std::vector<int32_t> stampBefore(MaxObjects);
        for (int32_t r = 0; r < Scene.ObjCount; ++r) {
            stampBefore[r] = Scene.ObjShaPairStamp[r];
            for (int32_t c = 0; c < Scene.ObjCount; ++c) {
                p.ShadowPairFlags[r][c] = static_cast<uint8_t>(0x40 | ((r * 7 + c * 3) & 7));
            }
        }
        RunPreselection(0, view.width, view.height);
        int32_t rows = 0, keptRows = 0, ones = 0, zeros = 0;
        for (int32_t r = 0; r < Scene.ObjCount; ++r) {
            std::vector<bool> tested(Scene.ObjCount, false);
            if (Scene.ObjShaPairStamp[r] == Scene.ShaPairStamp) {
                ++rows;
                const bool kept = Scene.ObjVisible[r] == 0 && stampBefore[r] == previousCall;
                keptRows += kept ? 1 : 0;
                const int32_t* list = kept ? p.ShaChangedList : p.ShaCasterList;
                const int32_t count = kept ? p.ShaChangedCount : p.ShaCasterCount;
                for (int32_t k = 0; k < count; ++k) tested[list[k]] = true;
            }
            for (int32_t c = 0; c < Scene.ObjCount; ++c) {
                const uint8_t entry = p.ShadowPairFlags[r][c];
                if (!tested[c]) {
                    ASSERT_EQ(entry, 0x40 | ((r * 7 + c * 3) & 7))
                        << scene << " frame " << frame << ": untested entry " << r << ", " << c;
                    continue;
                }
                ASSERT_EQ(entry, ShadowPairMayShadow(r, c) ? 1 : 0)
                    << scene << " frame " << frame << ": receiver " << r << ", caster " << c;
                ++(entry != 0 ? ones : zeros);
            }
        }
        // Scenes where the cut has much to keep and much to drop.
        EXPECT_GT(rows, 10) << scene << " frame " << frame;
        EXPECT_GT(ones, 20) << scene << " frame " << frame;
        EXPECT_GT(zeros, ones) << scene << " frame " << frame;
        if (frame > 0) {
            EXPECT_GT(keptRows, 10) << scene << " frame " << frame;
        }
    }

    // Frames with the lights moved and half the objects standing still, so
    // that kept rows take only the changed casters.
    void CheckFrames(const char* scene) {
        FinishObjects();
        for (int32_t frame = 0; frame < 4; ++frame) {
            CheckFrame(scene, frame);
            for (int32_t i = 0; i < Scene.ObjCount; ++i) {
                Scene.ObjVisible[i] = Uniform(0, 1) < 0.5f ? 1 : 0;
            }
            LightRecord& l = Scene.LightTable[frame % Scene.LightCount];
            l.PosX += Uniform(-6, 6), l.PosZ += Uniform(-6, 6);
        }
    }
};

TEST_F(PairTableAgainstPlainPass, ScatteredKindsUnderLightsInsideAndAbove) {
    ScatterObjects(240);
    Light(0, 20, 30, 80);
    Light(-15, 0, 25, 40);
    Light(12, -4, 50, 30);
    CheckFrames("scattered");
}

TEST_F(PairTableAgainstPlainPass, SphereFieldOnAFloor) {
    FloorY(-30, 30, 0, 5, 70, 1);
    for (int32_t row = 0; row < 8; ++row) {
        for (int32_t col = 0; col < 30; ++col) {
            const float y = 0.45f + 0.25f * static_cast<float>((col * 7 + row * 3) % 5);
            Sphere(-14.5f + static_cast<float>(col), y, 10 + 1.5f * static_cast<float>(row), 0.4f);
        }
    }
    Light(-4, 6, 16, 60);
    CheckFrames("sphere field");
}

}  // namespace
}  // namespace preselectfixture

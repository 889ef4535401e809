// Whole frames of the object families whose names promise more than plain
// surfaces: boolean groups of round objects, and two-sided planes seen from
// behind. Every scene is drawn at grid size 1 and 4.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "FrameFixture.h"
#include "checkviewplane.h"

namespace {

using fixture::At;

// Tags that put an object into boolean group 1 with the given role.
std::vector<std::string> Boolean(int mode) {
    return {"ObjPolygonEdges " + std::to_string(mode), "ObjEdgeColor 1 0",
            "PolygonEdgesZScale 0.5"};
}

std::string SceneWith(const std::string& objects, fixture::Key light, fixture::Key camera) {
    std::string t = fixture::Header() + objects;
    fixture::Light l;
    l.motion = {light};
    l.range = 150;
    t += fixture::LightBlock(l);
    t += fixture::Camera({camera});
    return t + fixture::Footer();
}

class ObjectFamiliesFrameTest : public tracefix::FrameTest,
                                public ::testing::WithParamInterface<int32_t> {
  protected:
    void Draw(const std::string& scene) {
        Load(scene);
        Config.gridsize = GetParam();
        ASSERT_TRUE(Render(0));
    }

    // Screen pixel of a point given in the scene file's orientation.
    static int32_t Column(float x, float y, float z) {
        return ProjectPointToScreen(kWidth, ScreenAxisColumns, x, -y, z);
    }
    static int32_t Row(float x, float y, float z) {
        return ProjectPointToScreen(kHeight, ScreenAxisRows, x, -y, z);
    }
    uint32_t At3(float x, float y, float z) const { return Pixel(Column(x, y, z), Row(x, y, z)); }
};

// Screen rectangle (inclusive) of points given in the file's orientation.
struct Rect {
    int32_t left, top, right, bottom;
    bool Holds(int32_t x, int32_t y, int32_t margin) const {
        return x >= left - margin && x <= right + margin && y >= top - margin &&
               y <= bottom + margin;
    }
};

// A cutter sphere over a floor that is its only body: a plane contains no
// point, so the sphere shows nowhere and casts no shadow; the floor loses
// the disc inside the sphere. Outside the hole the frame is the floor's own.
TEST_P(ObjectFamiliesFrameTest, ASphereCutterOverAFloorOnlyCutsItsHole) {
    const std::string floor = fixture::Object("unten.lwo", At(0, 0, 10, 40, 0, 60), Boolean(2));
    const fixture::Key light = At(0, 12, 10), camera = At(0, 4, 3);
    Draw(SceneWith(floor, light, camera));
    const std::vector<uint32_t> alone = pixels_;

    Draw(SceneWith(floor + fixture::Object("sphere.lwo", At(0, 2, 10, 6, 6, 6), Boolean(1)), light,
                   camera));
    // The hole: floor points within sqrt(3^2 - 2^2) of the centre.
    for (const auto& p : {std::array<float, 2>{0, 10}, {1.5f, 10}, {-1.5f, 10}, {0, 11.5f}}) {
        EXPECT_EQ(At3(p[0], 0, p[1]), 0u) << p[0] << ", " << p[1];
    }
    const Rect hole{Column(-2.3f, 0, 10), Row(0, 0, 12.3f), Column(2.3f, 0, 10), Row(0, 0, 7.7f)};
    const int32_t margin = GetParam();
    int32_t differing = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            if (hole.Holds(x, y, margin)) continue;
            differing += Pixel(x, y) != alone[static_cast<size_t>(y * kWidth + x)];
        }
    }
    EXPECT_EQ(differing, 0) << "the sphere drawn, or its shadow, outside the hole";
}

// A y cylinder (body) with a sphere cutter on its front. The near root of a
// plain sphere lies outside the body: the cylinder's front inside the
// sphere is cut away and the sphere is not drawn, a hole shows. An inside
// sphere shows its far side within the body, a hollow in the cylinder.
struct CutterCase {
    const char* name;
    bool hollow;  // the cutter's far side is drawn inside the body
};

TEST_P(ObjectFamiliesFrameTest, ACylinderBodyWithASphereCutter) {
    const std::string body = fixture::Object("cylinder y.lwo", At(0, 3, 10, 6, 6, 6), Boolean(2));
    const fixture::Key light = At(0, 6, 1), camera = At(0, 3, 0);
    Draw(SceneWith(body, light, camera));
    const std::vector<uint32_t> alone = pixels_;

    for (const CutterCase& c : {CutterCase{"sphere.lwo", false}, CutterCase{"spherei.lwo", true}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Draw(SceneWith(body + fixture::Object(c.name, At(0, 3, 7, 4, 4, 4), Boolean(1)), light,
                       camera));
        // Straight through the cutter's centre: the cut-away front of the body.
        EXPECT_EQ(At3(0, 3, 7) != 0u, c.hollow);
        // The body's surface just outside the sphere, behind the sphere's
        // silhouette: the body is drawn there as without the cutter.
        for (float x : {-2.1f, 2.1f}) {
            const float z = 10 - std::sqrt(9.0f - x * x);
            const int32_t col = Column(x, 3, z), row = Row(x, 3, z);
            EXPECT_EQ(Pixel(col, row), alone[static_cast<size_t>(row * kWidth + col)]) << x;
        }
        // Beyond the sphere's silhouette the frame is the body's own.
        const Rect sphere{Column(-2.2f, 3, 7), Row(0, 5.2f, 7), Column(2.2f, 3, 7),
                          Row(0, 0.8f, 7)};
        int32_t differing = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                if (sphere.Holds(x, y, GetParam())) continue;
                differing += Pixel(x, y) != alone[static_cast<size_t>(y * kWidth + x)];
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// A wall facing +z seen from -z, from behind. Two-sided ("hintenb") it is
// drawn within its outline and lit by a light on the camera's side; a light
// on its far side leaves it unlit. One-sided ("hinten") it is not drawn.
TEST_P(ObjectFamiliesFrameTest, ATwoSidedWallSeenFromBehind) {
    const fixture::Key camera = At(0, 5, -8), nearLight = At(0, 8, 0), farLight = At(0, 8, 20);
    const fixture::Key wall = At(0, 5, 10, 20, 10, 0);

    Draw(SceneWith(fixture::Object("hintenb.lwo", wall), nearLight, camera));
    // The projection holds once a frame has set the view up.
    const Rect outline{Column(-10, 5, 10), Row(0, 10, 10), Column(10, 5, 10), Row(0, 0, 10)};
    int64_t lit = 0, inside = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            if (outline.Holds(x, y, -2)) {
                ASSERT_NE(Pixel(x, y), 0u) << x << ", " << y;
                lit += Brightness(Pixel(x, y)), ++inside;
            } else if (!outline.Holds(x, y, 2)) {
                ASSERT_EQ(Pixel(x, y), 0u) << x << ", " << y;
            }
        }
    }
    ASSERT_GT(inside, kWidth * kHeight / 6);

    TearDown();
    SetUp();
    Draw(SceneWith(fixture::Object("hintenb.lwo", wall), farLight, camera));
    int64_t unlit = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            if (outline.Holds(x, y, -2)) unlit += Brightness(Pixel(x, y));
        }
    }
    EXPECT_GT(lit, 2 * unlit) << "the light on the camera's side lights the back";

    TearDown();
    SetUp();
    Draw(SceneWith(fixture::Object("hinten.lwo", wall), nearLight, camera));
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) ASSERT_EQ(Pixel(x, y), 0u) << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(GridSizes, ObjectFamiliesFrameTest, ::testing::Values(1, 4));

}  // namespace

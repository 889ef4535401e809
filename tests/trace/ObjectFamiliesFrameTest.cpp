// Whole frames of the object families whose names promise more than plain
// surfaces: boolean groups of round objects, two-sided planes seen from
// behind, textured diagonal pieces, half cylinders and open tubes with their
// shadows, and floors with see-through texels. Every scene is drawn at grid
// size 1 and 4.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "PpmFile.h"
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

    // Texture `slot`: 128 x 128 texels, texel(u, v) at column u and row v.
    template <typename F>
    void Texture(int32_t slot, F&& texel) {
        std::vector<uint16_t>& t = textures_[slot];
        t.resize(128 * 128);
        for (int32_t v = 0; v < 128; ++v) {
            for (int32_t u = 0; u < 128; ++u) t[static_cast<size_t>(u + v * 128)] = texel(u, v);
        }
        TextureTable.TexPixels[static_cast<size_t>(slot)] = t.data();
        TextureTable.TexWidthMask[static_cast<size_t>(slot)] = 127;
        TextureTable.TexHeightMask[static_cast<size_t>(slot)] = 127;
        TextureTable.TexShift[static_cast<size_t>(slot)] = 7;
    }

    // With TESSARION_FAMILY_FRAMES naming a folder, the frame is kept there.
    void Keep(const std::string& name) const {
        const char* folder = std::getenv("TESSARION_FAMILY_FRAMES");
        if (folder == nullptr) return;
        test::WritePpm(
            std::string(folder) + "/" + name + "-g" + std::to_string(GetParam()) + ".ppm", pixels_,
            kWidth, kHeight);
    }

    std::map<int32_t, std::vector<uint16_t>> textures_;
};

// Which channels stand out in a pixel: 4 red, 2 green, 1 blue, each above
// half the brightest channel; 0 for black.
int32_t Channels(uint32_t pixel) {
    const int32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    const int32_t top = std::max({r, g, b});
    if (top == 0) return 0;
    return (2 * r > top ? 4 : 0) | (2 * g > top ? 2 : 0) | (2 * b > top ? 1 : 0);
}
constexpr int32_t kRed = 4, kGreen = 2, kBlue = 1, kYellow = 6;
constexpr uint16_t kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F, kYellow565 = 0xFFE0;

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

// A diagonal piece takes 128 texels over its box on x and z, as walls do.
// Its texture here holds four quadrants (red, green / blue, yellow along
// u = x and v = z): the centre of each quarter of the piece shows its own
// colour, where one texel for the whole piece would show one colour.
struct DiagonalCase {
    const char* code;
    bool risesAlongX;  // else along z
    float rise;        // +1: y grows with the axis, -1: falls
    fixture::Key camera, light;
};

TEST_P(ObjectFamiliesFrameTest, ADiagonalPieceShowsItsTextureAcrossIt) {
    // Looking down on the upper sides of the "u" pieces, up at the lower
    // sides of the "o" pieces.
    fixture::Key above = At(0, 10, -2), below = At(0, -6, -2);
    above.h = 30, below.h = -30;
    const float cx = 0, cy = 2, cz = 10, sx = 8, sy = 4, sz = 8;
    for (const DiagonalCase& c : {DiagonalCase{"xz-ur", true, 1, above, At(0, 12, 4)},
                                  DiagonalCase{"xz-ul", true, -1, above, At(0, 12, 4)},
                                  DiagonalCase{"xz-uv", false, 1, above, At(0, 12, 4)},
                                  DiagonalCase{"xz-ov", false, -1, below, At(0, -8, 4)}}) {
        SCOPED_TRACE(c.code);
        TearDown();
        SetUp();
        Texture(7, [](int32_t u, int32_t v) {
            const uint16_t quadrant[4] = {kRed565, kGreen565, kBlue565, kYellow565};
            return quadrant[(u >= 64) + 2 * (v >= 64)];
        });
        Draw(SceneWith(
            fixture::Object(std::string("diag_") + c.code + ".lwo", At(cx, cy, cz, sx, sy, sz)),
            c.light, c.camera));
        Keep(std::string("diagonal-") + c.code);
        const int32_t colours[4] = {kRed, kGreen, kBlue, kYellow};
        for (int32_t q = 0; q < 4; ++q) {
            const float x = cx + (q % 2 == 0 ? -sx : sx) / 4;
            const float z = cz + (q / 2 == 0 ? -sz : sz) / 4;
            const float along = c.risesAlongX ? (x - cx) / sx : (z - cz) / sz;
            const float y = cy + c.rise * along * sy;
            EXPECT_EQ(Channels(At3(x, y, z)), colours[q]) << "quadrant at " << x << ", " << z;
        }
    }
}

// Half cylinders and an open tube seen where the near wall is cut away or
// ends: through there the eye sees the inside of the far wall, drawn within
// the object's outline, and nothing where the missing part would be.
struct HollowCase {
    const char* name;
    fixture::Key key, camera;
    std::vector<std::array<float, 3>> inside, outside;
};

TEST_P(ObjectFamiliesFrameTest, AHalfCylinderOrOpenTubeShowsItsInside) {
    fixture::Key front = At(0, 3, 0), above = At(0, 9, 2), down = At(0, 9, 4);
    above.h = 45, down.h = 45;
    const float r5 = std::sqrt(5.0f);
    const std::vector<HollowCase> cases = {
        // The far half of a y cylinder of radius 3 from the front: its far
        // wall, from z 10 to 13. Over and under its far rims the eye looks
        // through where the near half would be; beside it, past its sides.
        {"cylinder y hinten.lwo",
         At(0, 3, 10, 6, 6, 6),
         front,
         {{0, 3, 13}, {-2, 3, 10 + r5}, {2, 3, 10 + r5}, {0, 1, 13}, {0, 5, 13}},
         {{0, 5.5f, 7}, {0, 0.5f, 7}, {-3.6f, 3, 10}, {3.6f, 3, 10}, {0, 6.8f, 13}}},
        // The lower half of an x cylinder of radius 3, a trough, from above:
        // its bottom and far wall. The upper half's top is not drawn, nor
        // anything past the ends or over the far rim.
        {"cylinder x oben.lwo",
         At(0, 3, 10, 8, 6, 6),
         above,
         {{0, 0, 10}, {-2.5f, 0, 10}, {2.5f, 0, 10}, {0, 3 - r5, 12}},
         {{0, 6, 10}, {-4.6f, 1.5f, 10}, {4.6f, 1.5f, 10}, {0, 4.5f, 13.3f}}},
        // A tube of radius 2 (file y 0 to 4) from above: over the near rim
        // the inside of the far wall; nothing over the far rim or beside it.
        {"cylinder y.lwo",
         At(0, 2, 10, 4, 4, 4),
         down,
         {{0, 3, 12}, {-1.2f, 3, 11.6f}, {1.2f, 3, 11.6f}},
         {{0, 5, 12.5f}, {-2.6f, 2, 10}, {2.6f, 2, 10}}},
    };
    for (const HollowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Texture(5, [](int32_t, int32_t) { return kYellow565; });
        // The light at the eye lights all the eye sees.
        Draw(SceneWith(fixture::Object(c.name, c.key), c.camera, c.camera));
        Keep(std::string("hollow-") + c.name);
        for (const auto& p : c.inside) {
            EXPECT_EQ(Channels(At3(p[0], p[1], p[2])), kYellow)
                << "inside at " << p[0] << ", " << p[1] << ", " << p[2];
        }
        for (const auto& p : c.outside) {
            EXPECT_EQ(At3(p[0], p[1], p[2]), 0u)
                << "outside at " << p[0] << ", " << p[1] << ", " << p[2];
        }
    }
}

// A tube (a y cylinder of radius 1, file y 3 to 5, open at both ends) over
// a floor, lit from the side by a light at (-10, 10, 10). The segment from a
// floor point (x, 0, z) to the light crosses height h at x' = -10 + (x + 10)
// (10 - h) / 10, z' = 10 + (z - 10) (10 - h) / 10: the bottom end maps onto
// the floor as the disc of radius 1.43 around (4.29, 10), the top end as the
// disc of radius 2 around (10, 10). The discs do not meet, so no segment
// passes through both ends: one that comes in through an end leaves through
// the wall, and the whole shadow is dark.
struct FloorPoint {
    const char* what;
    float x, z;
    bool shadowed;
};

TEST_P(ObjectFamiliesFrameTest, AnOpenTubesShadowIsDarkWhereTheLightComesInThroughAnEnd) {
    const std::string floor = fixture::Object("unten.lwo", At(0, 0, 10, 40, 0, 60));
    const fixture::Key light = At(-10, 10, 10);
    fixture::Key camera = At(7, 10, -2);
    camera.h = 40;
    Texture(5, [](int32_t, int32_t) { return uint16_t{0xC618}; });  // light grey
    Draw(SceneWith(floor, light, camera));
    const std::vector<uint32_t> alone = pixels_;
    // Shadow options 2: the tube casts shadows.
    Draw(SceneWith(floor + fixture::Object("cylinder y.lwo", At(0, 4, 10, 2, 2, 2), {}, 2), light,
                   camera));
    Keep("tube-shadow");

    for (const FloorPoint& p : {
             FloorPoint{"lower end's disc: in through the end, out through the wall", 4.29f, 10,
                        true},
             FloorPoint{"lower end's disc, towards -x", 3.6f, 10, true},
             FloorPoint{"lower end's disc, towards +x", 5.0f, 10, true},
             FloorPoint{"lower end's disc, towards -z", 4.29f, 9.2f, true},
             FloorPoint{"lower end's disc, towards +z", 4.29f, 10.8f, true},
             FloorPoint{"through the wall twice", 7, 10, true},
             FloorPoint{"upper end's disc: in through the wall, out through the end", 10, 10, true},
             FloorPoint{"upper end's disc, towards -x", 8.8f, 10, true},
             FloorPoint{"upper end's disc, towards +x", 11.2f, 10, true},
             FloorPoint{"upper end's disc, towards -z", 10, 8.8f, true},
             FloorPoint{"upper end's disc, towards +z", 10, 11.2f, true},
             FloorPoint{"beside the shadow", 4.29f, 12.5f, false},
             FloorPoint{"past the shadow", 14, 10, false},
         }) {
        const int32_t col = Column(p.x, 0, p.z), row = Row(p.x, 0, p.z);
        const uint32_t without = alone[static_cast<size_t>(row * kWidth + col)];
        ASSERT_GT(Brightness(without), 0) << p.what;
        if (p.shadowed) {
            EXPECT_LT(4 * Brightness(Pixel(col, row)), 3 * Brightness(without)) << p.what;
        } else {
            EXPECT_EQ(Pixel(col, row), without) << p.what;
        }
    }
}

// A floor piece, or a ceiling piece, whose ".gen" file sets the view-ray
// flag, over (under) a wide plane. Its texture is a checker of four cells,
// see-through (texel 0) and red: through the see-through cells the eye sees
// the green plane behind. The piece casts no shadow, so the plane is lit
// behind the holes as everywhere.
struct SeeThroughCase {
    const char* name;
    float pieceY, behindY;
    fixture::Key camera, light;
};

TEST_P(ObjectFamiliesFrameTest, SeeThroughTexelsOfAFloorOrCeilingAreHoles) {
    fixture::Key above = At(0, 9, 0), below = At(0, -1, 0);
    above.h = 40, below.h = -40;
    for (const SeeThroughCase& c : {SeeThroughCase{"unten.lwo", 2, -2, above, At(0, 12, 6)},
                                    SeeThroughCase{"oben.lwo", 6, 10, below, At(0, -4, 6)}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WriteAttributes(".tex", {1, 2});
        WriteAttributes(".gen", {1, 0});
        Texture(1, [](int32_t u, int32_t v) {
            return ((u >> 6) ^ (v >> 6)) & 1 ? uint16_t{0} : kRed565;
        });
        Texture(2, [](int32_t, int32_t) { return kGreen565; });
        Draw(SceneWith(fixture::Object(c.name, At(0, c.pieceY, 10, 8, 0, 8)) +
                           fixture::Object(c.name, At(0, c.behindY, 10, 40, 0, 60)),
                       c.light, c.camera));
        Keep(std::string("see-through-") + c.name);
        // Cell centres: 16 texels per unit from x = -4 and from z = 6.
        for (const float x : {-2.0f, 2.0f}) {
            for (const float z : {8.0f, 12.0f}) {
                const bool hole = (x > 0) != (z > 10);
                EXPECT_EQ(Channels(At3(x, c.pieceY, z)), hole ? kGreen : kRed)
                    << (hole ? "hole" : "solid cell") << " at " << x << ", " << z;
            }
        }
        // Seen past the piece's side (at x 5.7 in its plane).
        EXPECT_EQ(Channels(At3(9, c.behindY, 10)), kGreen) << "the plane beside the piece";
    }
}

INSTANTIATE_TEST_SUITE_P(GridSizes, ObjectFamiliesFrameTest, ::testing::Values(1, 4));

}  // namespace

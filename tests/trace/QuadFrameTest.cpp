// A cube (six quads) on a floor under one light, rendered whole through the
// frame driver at grid sizes 1 and 4. Which pixels show the cube, the lit
// floor or the cube's shadow is worked out by a separate model: each pixel's
// ray against the cube's box by the slab method, and the segment from the
// floor point to the light against the same box.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FrameFixture.h"

namespace {

// Scene file coordinates (y up).
struct V3 {
    double x, y, z;
};

// The cube's box: centre (0, 2.5, 0), half size 2, a gap of 0.5 over the floor.
constexpr V3 kCubeLow{-2, 0.5, -2}, kCubeHigh{2, 4.5, 2};
constexpr V3 kLight{7, 14, -3};

std::string CubeScene() {
    using fixture::At;
    std::string t = fixture::Header();
    t += fixture::Object("unten.lwo", At(0, 0, 0, 60, 0, 60), {}, 3);
    t += fixture::Object("cube.lwo", At(0, 2.5f, 0, 4, 4, 4), {}, 3);
    fixture::Light light;
    light.motion = {At(kLight.x, kLight.y, kLight.z)};
    light.range = 200;
    t += fixture::LightBlock(light);
    // Looking down at the cube from the front left, its shadow to the right.
    fixture::Key camera = At(-8, 9, -16);
    camera.h = 25, camera.p = 20;
    t += fixture::Camera({camera});
    t += fixture::Footer();
    return t;
}

// Where the ray o + t d enters and leaves the box grown by `grow` (negative:
// shrunk); false when it misses it.
bool SlabHit(V3 o, V3 d, V3 lo, V3 hi, double grow, double& enter, double& leave) {
    enter = -1e30, leave = 1e30;
    const double os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
    const double los[3] = {lo.x - grow, lo.y - grow, lo.z - grow};
    const double his[3] = {hi.x + grow, hi.y + grow, hi.z + grow};
    for (int k = 0; k < 3; ++k) {
        if (ds[k] == 0) {
            if (os[k] < los[k] || os[k] > his[k]) return false;
            continue;
        }
        double a = (los[k] - os[k]) / ds[k], b = (his[k] - os[k]) / ds[k];
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a), leave = std::min(leave, b);
    }
    return enter <= leave && leave > 0;
}

enum class Seen { Cube, LitFloor, ShadowedFloor, Unsure };

struct Rgb {
    uint32_t rgb;
    int32_t r() const { return static_cast<int32_t>((rgb >> 16) & 0xFF); }
    int32_t g() const { return static_cast<int32_t>((rgb >> 8) & 0xFF); }
    int32_t b() const { return static_cast<int32_t>(rgb & 0xFF); }
};

class QuadFrameTest : public tracefix::FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        Config.alias = 0;
        Config.depthoffield = 0;
        Load(CubeScene());
        // The cube's faces (texture 0) pure red, the floor (texture 5) pure
        // green: a pixel's colour says which it shows.
        Solid(0, 0xF800);
        Solid(5, 0x07E0);
    }
    void Solid(int32_t slot, uint16_t texel) {
        texels_[slot].assign(64, texel);
        TextureTable.TexPixels[slot] = texels_[slot].data();
        TextureTable.TexWidthMask[slot] = 7;
        TextureTable.TexHeightMask[slot] = 7;
        TextureTable.TexShift[slot] = 3;
    }
    void RenderAt(int32_t grid) {
        Config.gridsize = grid;
        ASSERT_TRUE(Render(0));
    }

    // The model: what pixel (x, y) must show, from the camera and the ray of
    // the pixel as the frame's line table gives it. Pixels within a margin of
    // an edge or a shadow border are Unsure.
    static Seen Expect(int32_t x, int32_t y) {
        const CameraState& c = Motion.Camera;
        const LineTableColumns& t = LineTable;
        const double m = FrameVars.ColumnRamp[static_cast<size_t>(x)];
        // The engine's ray vector holds the direction negated, in file y.
        const V3 d{-(t.LineRayX[y] + t.LineDeltaX[y] * m), -(t.LineRayY[y] + t.LineDeltaY[y] * m),
                   -(t.LineRayZ[y] + t.LineDeltaZ[y] * m)};
        const V3 o{c.CamX, -c.CamY, c.CamZ};
        const double grow = 0.1;  // world units around every edge
        double enter, leave;
        const bool inner = SlabHit(o, d, kCubeLow, kCubeHigh, -grow, enter, leave);
        const bool outer = SlabHit(o, d, kCubeLow, kCubeHigh, grow, enter, leave);
        if (inner) return Seen::Cube;
        if (outer || d.y >= 0) return Seen::Unsure;
        const double s = -o.y / d.y;
        const V3 f{o.x + s * d.x, 0, o.z + s * d.z};
        // Near the cube only: far off, the frame's fade darkens the floor.
        if (std::fabs(f.x) > 8 || std::fabs(f.z) > 8) return Seen::Unsure;
        const V3 toLight{kLight.x - f.x, kLight.y - f.y, kLight.z - f.z};
        const bool blocked = SlabHit(f, toLight, kCubeLow, kCubeHigh, -0.1, enter, leave);
        const bool touched = SlabHit(f, toLight, kCubeLow, kCubeHigh, 0.1, enter, leave);
        if (blocked && leave < 1) return Seen::ShadowedFloor;
        if (!touched) return Seen::LitFloor;
        return Seen::Unsure;
    }

    static bool NearCube(const std::vector<Seen>& model, int32_t x, int32_t y, int32_t reach) {
        for (int32_t j = std::max(0, y - reach); j <= std::min(kHeight - 1, y + reach); ++j) {
            for (int32_t i = std::max(0, x - reach); i <= std::min(kWidth - 1, x + reach); ++i) {
                if (model[static_cast<size_t>(j * kWidth + i)] == Seen::Cube) return true;
            }
        }
        return false;
    }

    std::vector<uint16_t> texels_[6];
};

TEST_F(QuadFrameTest, CubeFacesAndTheirShadowAreDrawnWhereTheModelPutsThem) {
    for (int32_t grid : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "gridsize " << grid);
        RenderAt(grid);
        int32_t counts[4] = {};
        int32_t wrong[4] = {};
        std::vector<int32_t> litFloorGreen;
        std::vector<int32_t> shadowGreen;
        // The last grid step of columns and rows is not drawn at gridsize 4.
        std::vector<Seen> model(static_cast<size_t>(kWidth * kHeight), Seen::Unsure);
        for (int32_t y = 0; y < kHeight - grid; ++y) {
            for (int32_t x = 0; x < kWidth - grid; ++x) {
                model[static_cast<size_t>(y * kWidth + x)] = Expect(x, y);
            }
        }
        for (int32_t y = 0; y < kHeight - grid; ++y) {
            for (int32_t x = 0; x < kWidth - grid; ++x) {
                Seen seen = model[static_cast<size_t>(y * kWidth + x)];
                // A coarse grid takes the floor's light codes next to the cube
                // from block corners on the cube (a fault of its own, not of
                // the quads): the floor within a block of the cube is left out.
                if (grid > 1 && seen != Seen::Cube && NearCube(model, x, y, grid)) {
                    seen = Seen::Unsure;
                }
                const Rgb p{pixels_[static_cast<size_t>(y * kWidth + x)]};
                const auto k = static_cast<size_t>(seen);
                ++counts[k];
                switch (seen) {
                    case Seen::Cube:
                        wrong[k] += !(p.r() > 0 && p.g() == 0);
                        break;
                    case Seen::LitFloor:
                        wrong[k] += !(p.g() > 0 && p.r() == 0);
                        litFloorGreen.push_back(p.g());
                        break;
                    case Seen::ShadowedFloor:
                        wrong[k] += !(p.r() == 0);
                        shadowGreen.push_back(p.g());
                        break;
                    case Seen::Unsure:
                        break;
                }
            }
        }
        // The view holds enough of each for the test to mean something.
        EXPECT_GT(counts[0], 300) << "cube pixels";
        EXPECT_GT(counts[1], 1500) << "lit floor pixels";
        EXPECT_GT(counts[2], 100) << "shadow pixels";
        EXPECT_EQ(wrong[0], 0) << "cube pixels not showing the cube";
        EXPECT_EQ(wrong[1], 0) << "lit floor pixels not showing the floor";
        EXPECT_EQ(wrong[2], 0) << "shadow pixels not showing the floor";
        // Every shadow pixel is darker than every lit floor pixel.
        ASSERT_FALSE(litFloorGreen.empty());
        ASSERT_FALSE(shadowGreen.empty());
        EXPECT_LT(*std::max_element(shadowGreen.begin(), shadowGreen.end()),
                  *std::min_element(litFloorGreen.begin(), litFloorGreen.end()));
    }
}

}  // namespace

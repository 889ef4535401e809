// A light whose area version takes its nodes from a procedural space (the
// demo's fire) lights a frame about as strongly as its point version, in
// its own colour.

#include <cmath>
#include <string>

#include "Procedural.h"
#include "FrameFixture.h"

namespace {

// The gallery without its light, lit by one fire-like light: a cube of
// nodes from procedural space 2 through colour ramp 11.
std::string FireGalleryScene(int red, int green, int blue) {
    using fixture::At;
    std::string t = fixture::Header();
    t += fixture::Object("unten.lwo", At(0, 0, 0, 40, 0, 60));
    t += fixture::Object("vorne.lwo", At(0, 10, 25, 40, 20, 0));
    t += fixture::Object("links.lwo", At(-20, 10, 0, 0, 20, 60));
    t += fixture::Object("rechts.lwo", At(20, 10, 0, 0, 20, 60));
    t += fixture::Object("oben.lwo", At(0, 20, 0, 40, 0, 60));
    t += fixture::Object("sphere.lwo", At(6, 2, 10, 4, 4, 4));
    fixture::Light fire;
    fixture::Key k = At(-4, 6, 12);
    k.h = k.p = k.b = 4;  // the cube's extents
    fire.motion = {k};
    fire.red = red, fire.green = green, fire.blue = blue;
    fire.intensity = 1.3;
    fire.range = 60;
    fire.shadowType = 0;
    fire.flareLines = {"LensFlare 1",          "FlareIntensity 0.050000", "LensFlareFade 0",
                       "LensFlareOptions 129", "FlareStarFilter 2",       "FlareRotationAngle 11",
                       "ConeAngle 5.000000"};
    t += fixture::LightBlock(fire);
    fixture::Key c0 = At(0, 6, -14), c1 = At(2, 6, -4);
    c1.frame = 300;
    t += fixture::Camera({c0, c1});
    return t + fixture::Footer();
}

class ProceduralLightTest : public tracefix::FrameTest {
  protected:
    void SetUp() override {
        Reset();
        Config.arealightmaxnodes = 9999;
        Config.volumetric = 0;
        Config.alias = 0;
        Config.gridsize = 4;
    }
    // The flare sphere takes space 2 and ramp 11 as a 1024-wide texture on
    // it would give them.
    void LoadFire(int red, int green, int blue) {
        Load(FireGalleryScene(red, green, blue));
        ASSERT_EQ(Scene.LightCount, 1);
        const LightRecord& l = Scene.LightTable[0];
        ASSERT_NE(l.SetupByte1, 0);
        ASSERT_GE(l.FlareObj, 0);
        ObjRecord& sphere = Scene.ObjTable[l.FlareObj];
        sphere.SpaceTable = Procedural.ProceduralSpaces[1];
        sphere.RampTable = Procedural.ColorRampTables[10];
        ASSERT_NE(sphere.SpaceTable, nullptr);
        ASSERT_NE(sphere.RampTable, nullptr);
    }
    struct Means {
        double r = 0, g = 0, b = 0;
        double Sum() const { return r + g + b; }
    };
    Means Mean(const tracefix::Frame& f) {
        Means m;
        int n = 0;
        ForInner([&](int32_t x, int32_t y) {
            const uint32_t p = f[static_cast<size_t>(y * kWidth + x)];
            m.r += p >> 16 & 0xFF, m.g += p >> 8 & 0xFF, m.b += p & 0xFF;
            ++n;
        });
        m.r /= n, m.g /= n, m.b /= n;
        return m;
    }
    // The frame with the light as a point light, then as an area light.
    std::pair<Means, Means> PointAndArea() {
        Config.arealightmaxnodes = 0;
        const Means point = Mean(Shot());
        Config.arealightmaxnodes = 9999;
        const Means area = Mean(Shot());
        EXPECT_GT(Scene.LightTable[0].NodeCount, 8);
        return {point, area};
    }
};

TEST_F(ProceduralLightTest, AreaVersionLightsAsStronglyAsThePointLightInItsColour) {
    struct Case {
        int red, green, blue;
    };
    for (const Case& c : {Case{255, 140, 40}, Case{255, 255, 255}, Case{40, 140, 255}}) {
        SCOPED_TRACE(::testing::Message() << c.red << " " << c.green << " " << c.blue);
        LoadFire(c.red, c.green, c.blue);
        const auto [point, area] = PointAndArea();
        ASSERT_GT(point.Sum(), 20.0) << "the point light lights the room";
        EXPECT_NEAR(area.Sum() / point.Sum(), 1.0, 0.25);
        // The light's own colour shows: the bluer light makes the bluer frame.
        if (c.blue > c.red) {
            EXPECT_GT(area.b, area.r);
        } else {
            EXPECT_GT(area.r, area.b);
        }
        TearDown();
        SetUp();
    }
}

}  // namespace

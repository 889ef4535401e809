// Whole frames of small stress scenes rendered twice: with the real
// preselection and with the preselection opened (every object a candidate
// for every pixel, mirror and light). The preselection may only save work:
// every pixel must come out the same, and the same whichever frames the run
// rendered before.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ColorRamps.h"
#include "Config.h"
#include "FrameFixture.h"
#include "OpenPreselection.h"
#include "PpmFile.h"
#include "SceneFixtures.h"

namespace {

using fixture::At;
using fixture::Key;

using tracefix::Frame;

// A window of two triangles, one unit square in x and y at z = 0, facing -z.
const char* WindowPolyFile() {
    return "Faces\r\n2\r\n0 2 1 1\r\n0 3 2 2\r\n\r\nVertices\r\n4\r\n"
           "-1 -1 0 0 0\r\n1 -1 0 64 0\r\n1 1 0 64 64\r\n-1 1 0 0 64\r\n";
}

fixture::Light PointLight(float x, float y, float z, double range = 80.0) {
    fixture::Light l;
    l.motion = {At(x, y, z)};
    l.range = range;
    return l;
}

// Spheres and cylinders cast shadows only with this option.
constexpr int kCastsShadows = 3;

std::string CameraPath(Key from, Key to) {
    to.frame = 300;
    return fixture::Camera({from, to});
}

// Objects at the four edges of the view, a z cylinder whose middle lies
// behind the camera while its front end reaches into the view, an x
// cylinder whose axis lies just behind the camera's plane while its radius
// reaches in front, and one crossing the whole view further away.
std::string EdgeScene() {
    std::string t = fixture::Header();
    t += fixture::Object("unten.lwo", At(0, 0, 20, 80, 0, 100));
    t += fixture::Object("vorne.lwo", At(0, 10, 60, 80, 20, 0));
    t += fixture::Object("sphere.lwo", At(-13, 6, 10, 4, 4, 4), {}, kCastsShadows);
    t += fixture::Object("sphere.lwo", At(14, 5, 12, 4, 4, 4), {}, kCastsShadows);
    t += fixture::Object("sphere.lwo", At(0, 15, 14, 4, 4, 4), {}, kCastsShadows);
    t += fixture::Object("cylinder y.lwo", At(-16, 5, 20, 3, 10, 3), {}, kCastsShadows);
    t += fixture::Object("cylinder z.lwo", At(6, 2, -22, 2, 2, 40), {}, kCastsShadows);
    t += fixture::Object("cylinder x.lwo", At(0, 3, -14.3f, 40, 4, 4), {}, kCastsShadows);
    t += fixture::Object("cylinder x.lwo", At(0, 2, 30, 60, 2, 2), {}, kCastsShadows);
    t += fixture::LightBlock(PointLight(0, 18, 0));
    Key c0 = At(0, 6, -14), c1 = At(1, 6, -13.5f);
    c0.p = 12, c1.p = 16, c1.h = 6;
    t += CameraPath(c0, c1);
    t += fixture::Footer();
    return t;
}

// A mirror wall ahead; behind the camera a wall with a sphere casting its
// shadow onto it: both are seen only in the mirror.
std::string MirrorScene() {
    std::string t = fixture::Header();
    t += fixture::Object("unten.lwo", At(0, 0, 0, 60, 0, 80));
    t += fixture::Object("vorne.lwo", At(0, 10, 25, 60, 20, 0), {"ObjDissolve 0.9"});
    t += fixture::Object("hinten.lwo", At(0, 10, -30, 60, 20, 0));
    t += fixture::Object("sphere.lwo", At(3, 6, -26, 3, 3, 3), {}, kCastsShadows);
    t += fixture::Object("cylinder y.lwo", At(-8, 5, -24, 2, 10, 2), {}, kCastsShadows);
    t += fixture::LightBlock(PointLight(2, 9, -18));
    t += fixture::LightBlock(PointLight(0, 15, 10));
    Key c0 = At(0, 6, -10), c1 = At(-2, 7, -8);
    c1.h = -5;
    t += CameraPath(c0, c1);
    t += fixture::Footer();
    return t;
}

// Casters outside the view throw shadows into it: a sphere above the
// camera onto the floor, and an x and a z cylinder, each close under a
// short-ranged light, onto small spheres far below them.
std::string OffScreenCasterScene() {
    std::string t = fixture::Header();
    t += fixture::Object("unten.lwo", At(0, 0, 10, 80, 0, 80));
    t += fixture::Object("sphere.lwo", At(0, 14, -4, 3, 3, 3), {}, kCastsShadows);
    t += fixture::Object("cylinder x.lwo", At(-4, 12, 12, 16, 1.5f, 1.5f), {}, kCastsShadows);
    t += fixture::Object("cylinder z.lwo", At(6, 12, 14, 1.5f, 1.5f, 16), {}, kCastsShadows);
    t += fixture::Object("sphere.lwo", At(-4, 1, 12, 2, 2, 2), {}, kCastsShadows);
    t += fixture::Object("sphere.lwo", At(6, 1, 14, 2, 2, 2), {}, kCastsShadows);
    t += fixture::LightBlock(PointLight(-2, 24, -10, 120));
    t += fixture::LightBlock(PointLight(-4, 16, 12, 20));
    t += fixture::LightBlock(PointLight(6, 16, 14, 20));
    Key c0 = At(0, 6, -12), c1 = At(2, 5, -9);
    c0.p = 10, c1.p = 14;
    t += CameraPath(c0, c1);
    t += fixture::Footer();
    return t;
}

// A see-through window; between it and a sphere behind it, a floor piece
// whose height lies between the window's lowest and highest point.
std::string SeeThroughScene() {
    std::string t = fixture::Header();
    t += fixture::Object("unten.lwo", At(0, 0, 10, 60, 0, 60));
    t += fixture::Object("poly_win.lwo", At(0, 5, 0, 4, 4, 1),
                         {"ObjDissolve 0.5", "DistanceDissolve"});
    t += fixture::Object("unten.lwo", At(0, 4, 8, 8, 0, 8));
    t += fixture::Object("sphere.lwo", At(0, 3, 16, 5, 5, 5), {}, kCastsShadows);
    t += fixture::Object("vorne.lwo", At(0, 10, 30, 60, 20, 0));
    t += fixture::LightBlock(PointLight(4, 16, -4));
    Key c0 = At(0, 8, -10), c1 = At(1, 9, -9);
    c0.p = 12, c1.p = 16;
    t += CameraPath(c0, c1);
    t += fixture::Footer();
    return t;
}

// Objects at the end of the view distance (300), reaching into it only in
// part: a long x cylinder whose middle lies within it while all corners of
// its box lie beyond, and spheres whose centres lie beyond it.
std::string ViewDistanceScene() {
    std::string t = fixture::Header();
    t += fixture::Object("unten.lwo", At(0, 0, 150, 600, 0, 600));
    t += fixture::Object("cylinder x.lwo", At(0, 6, 292, 500, 12, 12), {}, kCastsShadows);
    t += fixture::Object("sphere.lwo", At(-30, 30, 306, 24, 24, 24), {}, kCastsShadows);
    t += fixture::Object("sphere.lwo", At(35, 25, 304, 20, 20, 20), {}, kCastsShadows);
    fixture::Light light = PointLight(0, 40, 270, 200);
    light.intensity = 8.0;
    t += fixture::LightBlock(light);
    Key c0 = At(0, 10, 0), c1 = At(4, 12, 3);
    c0.h = -2, c1.h = -3, c1.p = 2;
    t += CameraPath(c0, c1);
    t += fixture::Footer();
    return t;
}

// A mirror floor much larger than the view distance; near its far edge, a
// wall and a sphere whose reflections the camera sees close by, though both
// lie far from the floor's centre.
std::string LargeMirrorScene() {
    std::string t = fixture::Header();
    t += fixture::Object("unten.lwo", At(0, 0, 0, 1000, 0, 1000), {"ObjDissolve 0.5"});
    t += fixture::Object("vorne.lwo", At(0, 20, 500, 200, 40, 0));
    t += fixture::Object("sphere.lwo", At(8, 6, 470, 4, 4, 4), {}, kCastsShadows);
    t += fixture::LightBlock(PointLight(0, 30, 450));
    Key c0 = At(0, 12, 430), c1 = At(-6, 10, 445);
    c0.h = 12, c1.h = 16, c1.p = 10;
    t += CameraPath(c0, c1);
    t += fixture::Footer();
    return t;
}

// A see-through window of coloured glass between a light and the floor.
// The camera first looks at the window's front, then, from behind it (where
// the window is not drawn), at the floor with the window's tinted shadow.
std::string TintedWindowScene() {
    std::string t = fixture::Header();
    t += fixture::Object("unten.lwo", At(0, 0, 10, 60, 0, 60));
    t += fixture::Object("vorne.lwo", At(0, 4, 0, 6, 6, 0), {"ObjDissolve 0.5", "DistanceDissolve"},
                         kCastsShadows);
    fixture::Light light = PointLight(0, 10, -6);
    light.intensity = 4.0;
    t += fixture::LightBlock(light);
    Key c0 = At(0, 6, -16), c1 = At(0, 6, 20);
    c0.h = 5, c1.h = 27, c1.p = 180;
    t += CameraPath(c0, c1);
    t += fixture::Footer();
    return t;
}

class OpenedFrames : public tracefix::FrameTest {
  protected:
    // The frames of the camera tour, rendered one after the other from a
    // fresh load, with the given parts of the preselection opened.
    std::vector<Frame> Run(const std::string& scene, int32_t gridsize, uint32_t parts) {
        FreeColorRamps();
        Reset();
        folder_.WriteHostFile("Objects/win.txt", WindowPolyFile());
        Config.gridsize = gridsize;
        Config.volumetric = 0;
        Config.ambient = 40;
        Load(scene, 300.0f);
        std::vector<Frame> frames;
        openpresel::ScopedOpening opening(parts);
        for (int32_t f = 0; f <= 300; f += 100) frames.push_back(Shot(f));
        return frames;
    }

    // Renders the scene both ways at grid steps 1 and 4 and expects the same
    // pixels; TESSARION_OPENED_FRAMES=<folder> keeps the frames as PPM.
    void ExpectSamePixels(const std::string& name, const std::string& scene,
                          uint32_t parts = openpresel::OpenAll) {
        for (int32_t gridsize : {1, 4}) {
            SCOPED_TRACE("gridsize " + std::to_string(gridsize));
            const std::vector<Frame> real = Run(scene, gridsize, 0);
            const std::vector<Frame> opened = Run(scene, gridsize, parts);
            int32_t drawn = 0;
            for (size_t f = 0; f < real.size(); ++f) {
                int32_t differ = 0;
                for (size_t i = 0; i < real[f].size(); ++i) {
                    differ += real[f][i] != opened[f][i];
                    drawn += real[f][i] != 0;
                }
                EXPECT_EQ(differ, 0) << name << " frame " << f * 100;
                Keep(name + "-g" + std::to_string(gridsize) + "-f" + std::to_string(f), real[f],
                     opened[f]);
            }
            EXPECT_GT(drawn, kWidth * kHeight) << "the scene is on screen";
        }
    }

    static void Keep(const std::string& name, const Frame& real, const Frame& opened) {
        const char* folder = std::getenv("TESSARION_OPENED_FRAMES");
        if (folder == nullptr) return;
        for (int side = 0; side < 2; ++side) {
            const Frame& f = side == 0 ? real : opened;
            const std::string path =
                std::string(folder) + "/" + name + (side == 0 ? "-real" : "-open") + ".ppm";
            if (!test::WritePpm(path, f, kWidth, kHeight)) return;
        }
    }
};

TEST_F(OpenedFrames, ObjectsAtTheViewEdgesAndReachingFromBehindTheCamera) {
    ExpectSamePixels("edges", EdgeScene());
}

TEST_F(OpenedFrames, ObjectsReachingIntoTheViewDistance) {
    ExpectSamePixels("viewdistance", ViewDistanceScene());
}

TEST_F(OpenedFrames, ObjectsSeenOnlyInAMirrorKeepTheirShadows) {
    ExpectSamePixels("mirror", MirrorScene());
}

TEST_F(OpenedFrames, ReflectionsFarFromTheMirrorsCentre) {
    ExpectSamePixels("largemirror", LargeMirrorScene());
}

TEST_F(OpenedFrames, ShadowsCastFromOffScreen) {
    ExpectSamePixels("offscreen", OffScreenCasterScene());
}

TEST_F(OpenedFrames, ObjectsBehindSeeThroughFaces) {
    ExpectSamePixels("seethrough", SeeThroughScene());
}

TEST_F(OpenedFrames, LightSelectionAloneOpened) {
    for (const std::string& scene : {EdgeScene(), OffScreenCasterScene()}) {
        ExpectSamePixels("lights", scene, openpresel::OpenLights);
    }
}

// The light a coloured see-through occluder lets pass is tinted the same
// whether or not an earlier frame of the run had the occluder on screen.
TEST_F(OpenedFrames, ATintedShadowDoesNotDependOnTheFramesBefore) {
    // Red glass: the mask lets light through everywhere, the filter keeps
    // red only.
    static const std::vector<uint16_t> mask(16, 1), red(16, 0xF800);
    auto load = [this] {
        FreeColorRamps();
        Reset();
        Config.gridsize = 1;
        Config.volumetric = 0;
        Config.ambient = 40;
        Load(TintedWindowScene(), 300.0f);
        ObjRecord& glass = Scene.ObjTable[1];
        glass.ShaRayFlag = 1;
        glass.ShgTex = 500, glass.MirrTex = 501;
        for (int32_t t : {500, 501}) {
            TextureTable.TexPixels[t] = (t == 500 ? mask : red).data();
            TextureTable.TexWidthMask[t] = TextureTable.TexHeightMask[t] = 3;
            TextureTable.TexShift[t] = 2;
        }
    };
    load();
    const Frame first = Shot(300);
    load();
    Shot(0);
    const Frame after = Shot(300);
    int32_t differ = 0, tinted = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        differ += first[i] != after[i];
        const uint32_t r = (first[i] >> 16) & 0xFF, g = (first[i] >> 8) & 0xFF;
        tinted += r > g + 32;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(tinted, 100) << "the window's red shadow is on the floor";
}

}  // namespace

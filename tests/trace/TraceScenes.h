#pragma once
// A small gallery in the scene file format for whole-frame tests and the
// tracing benchmark: a mirror floor, three walls and a ceiling, spheres, a pillar, a
// turning octaeder, a diagonal piece and a triangle mesh, lit by one point
// light, seen by a camera that walks in along z.

#include <string>

#include "SceneFixtures.h"

namespace tracefix {

inline std::string GalleryScene() {
    using fixture::At;
    std::string t = fixture::Header();
    t += fixture::Object("unten.lwo", At(0, 0, 0, 40, 0, 60), {"ObjDissolve 0.5"}, 1);
    t += fixture::Object("vorne.lwo", At(0, 10, 25, 40, 20, 0));
    t += fixture::Object("links.lwo", At(-20, 10, 0, 0, 20, 60));
    t += fixture::Object("rechts.lwo", At(20, 10, 0, 0, 20, 60));
    t += fixture::Object("oben.lwo", At(0, 20, 0, 40, 0, 60));
    t += fixture::Object("sphere.lwo", At(-5, 3, 4, 6, 6, 6), {"ObjDissolve 0.8"});
    t += fixture::Object("sphere.lwo", At(6, 2, 10, 4, 4, 4));
    t += fixture::Object("cylinder y.lwo", At(0, 4, 12, 3, 8, 3));
    t += fixture::Object("diag_xz-ur.lwo", At(-9, 3, 14, 4, 4, 4));
    t += fixture::Object("octaeder.lwo", At(4, 7, 2, 3, 3, 3));
    t += fixture::Object("poly_tri.lwo", At(-2, 8, 8, 3, 3, 3));
    fixture::Light light;
    light.motion = {At(0, 18, -5)};
    light.range = 120;
    t += fixture::LightBlock(light);
    fixture::Key c0 = At(0, 6, -14), c1 = At(2, 6, -4);
    c1.frame = 300;
    t += fixture::Camera({c0, c1});
    t += fixture::Footer();
    return t;
}

}  // namespace tracefix
